/*
 * Thin wrappers over the C file and heap calls; FileSys_Open puts ttspath before the name, so the
 * folder has to be set first, while FileSys_Create uses its name as given.
 */
#include <cstdio>
#include <cstdlib>

#include "hsyn_synthesis_engine.h"

FILE* FileSys_Open(unsigned char* filename) {
    char path[sizeof ttspath + 256];
    std::snprintf(path, sizeof path, "%s%s", ttspath, reinterpret_cast<const char*>(filename));
    return std::fopen(path, "rb");
}

int FileSys_Seek(FILE* file, int pos, int whence) {
    return std::fseek(file, pos, whence);
}
int FileSys_Read(FILE* file, void* buff, int size) {
    // Reads one item of size bytes, so the result is 1 for a full read and 0 for a short one.
    return static_cast<int>(std::fread(buff, size, 1, file));
}
int FileSys_Write(FILE* file, void* buff, int size) {
    return static_cast<int>(std::fwrite(buff, size, 1, file));
}
int FileSys_Close(FILE* file) {
    return std::fclose(file);
}
FILE* FileSys_Create(const char* name) {
    return std::fopen(name, "at");
}
int FileSys_GetFileSize(FILE* file) {
    return static_cast<int>(std::ftell(file));
}
void FileSys_ChangeDrive() {}
void FileSys_ChangeDir() {}
void* DefHeap_New(int size) {
    return std::malloc(size);
}
void DefHeap_Delete(void* block) {
    std::free(block);
}
