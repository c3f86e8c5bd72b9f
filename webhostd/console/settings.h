#pragma once
// Process-wide settings of webhostd, set once from the command line, and what other modules read
// of the program itself: its version, its memory growth and its re-execution.

enum LogMask { eLOG_DEBUG = 1, eLOG_MAIL = 2, eLOG_TIMER = 4, eLOG_HTTP = 8, eLOG_JSON = 16 };

struct WebSettings {
    const char* portText;  // null until "-port" gives one
    int debugMask;
    bool foreground;
    bool coreFiles;
    char** argv;
    void* initialBreak;
    int hexDumpLimit;         // "maxlog"
    const char* bindAddress;  // dotted quad of the listener; null: any local address
    long uploadLimit;         // most bytes an upload body may have ("-maxupload")
};

extern WebSettings g_oSettings;

extern const char kWebhostdVersion[];

// Growth of the program break since start, in MB.
float main_memory_mb();
// Replaces the running worker with "/usr/bin/webhostd" (same process id); returns only on failure.
void main_reexec();
