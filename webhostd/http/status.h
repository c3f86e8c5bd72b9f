#pragma once
// Status figures the pages show through their ${FAMILY:KEY} placeholders.
#include <time.h>

#include <string>

constexpr int kBlockSize = 5000;
// Room of a block buffer: a block may grow by placeholders up to 4999 bytes.
constexpr int kBlockRoom = 5008;

struct StatusFigures {
    struct tm local;
    float cpuIdle, cpuUser, cpuSystem, cpuNice;
    float memoryMb;
    int commandCount;  // nothing counts into it yet: the status pages show 0
    double commandsPerSecond;
};
extern StatusFigures g_oFigures;

extern int g_iHttpRequests;
// SendFile calls under way (they nest when a handler runs the event loop).
extern int g_iSendFileInProgress;

// Replaces the placeholders of a block in place; returns the new length. With `html` the values
// are escaped for an HTML page.
int http_substitute(char* buffer, int length, bool html);
// The value of one placeholder key ("FAMILY:KEY"); unknown keys give the empty text.
std::string http_placeholder(const std::string& key);

// Clock, processor shares, memory; runs the event loop for 10 ms.
void http_status_refresh();
// Processor shares since the previous call in hundredths of a percent; 0 or -1.
int cpu_sample(int* user, int* system, int* nice, int* idle);
// The SSH server's version line: empty before it was read, "#" when it had none.
const std::string& http_dropbear_version();

// The n-th map (".blk") or log (".bbl") name of the black box, newest first; null past the end.
const char* http_blk_file(int n);
const char* http_bbl_file(int n);
// The cleaning statistic "CLREC:element.attribute", or null.
const char* http_stat_value(const std::string& key);
// Black-box file lists and the cleaning statistics; starts itself again every 28 s.
void http_refresh_lists();
