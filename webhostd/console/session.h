#pragma once
// What the server keeps for each accepted connection (its user data).
#include <cstdio>

enum SessionKind { eSESSION_UNKNOWN = 0, eSESSION_HTTP = 1, eSESSION_CONSOLE = 3 };

struct ClientSession {
    int kind;
    int consoleLogMask;
    int uploadState;
    char* uploadPath;
    int boundaryLength;
    int contentLength;
    int bytesCounted;
    FILE* uploadFile;
    char* uploadTemp;      // "/usr/tmp/%p" while the file arrives
    char* uploadBoundary;  // the multipart boundary, to cut the closing delimiter off
    char* uploadHead;      // request and part headers gathered across data pieces
    int uploadHeadLength;
    bool commandAnswer;  // the request is a command or settings path: no other site may read its answer
};
