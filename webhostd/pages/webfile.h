#pragma once
// The web files built into the program, read chunk by chunk. A file of the same path in
// "/usr/data/htdocs" takes precedence (the server looks there first).

// Handle number, or -1 when no built-in file has exactly this path.
int webfile_open(const char* path);
long webfile_size(int handle);
// Bytes copied; 0 at the end of the file or on a damaged chunk.
int webfile_read(int handle, char* destination, int wanted);
int webfile_close(int handle);
