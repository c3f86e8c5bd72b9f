/*
 * Reads a settings file line by line and hands the two sides of the first "=" to the caller's
 * function, skipping comments and lines without "=".
 */
#include "console/key_file.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "osal/host.h"

bool http_read_key_file(const char* robotPath,
                        const std::function<void(const char* key, const char* value)>& take) {
    char acPath[PATH_MAX];
    if (HOST_ResolvePath(robotPath, acPath, sizeof(acPath)) == nullptr)
        return false;
    FILE* file = fopen(acPath, "r");
    if (file == nullptr) {
        const std::string path = acPath;
        mkdir(path.substr(0, path.rfind('/')).c_str(), 0777);
        return false;
    }
    char acLine[512];
    while (fgets(acLine, sizeof(acLine), file) != nullptr) {
        if (acLine[0] == '#')
            continue;
        // Cut first, so that the value carries no line end.
        acLine[strcspn(acLine, "\r\n")] = '\0';
        char* equal = strchr(acLine, '=');
        if (equal == nullptr)
            continue;
        *equal = '\0';
        // "A=b=c" gives "A" and "b=c". Both point into `acLine`, which the next line overwrites.
        take(acLine, equal + 1);
    }
    fclose(file);
    return true;
}
