#include "pages/webfile.h"

// The packed table of pages, scripts and images is generated with the pages; until it exists the
// program carries no built-in files and every page comes from "/usr/data/htdocs".
int webfile_open(const char*) {
    return -1;
}

long webfile_size(int) {
    return 0;
}

int webfile_read(int, char*, int) {
    return 0;
}

int webfile_close(int) {
    return -1;
}
