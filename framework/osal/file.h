#pragma once
// Files and directories (FILE_). Paths are robot paths, resolved by the host layer.
#include <dirent.h>
#include "osal/osal_types.h"

typedef int FILE_HANDLE;  // the descriptor; -1 invalid
constexpr FILE_HANDLE FILE_INVALID_HANDLE = -1;

// Open mode bits.
enum {
    eFILE_READ = 0x1,
    eFILE_WRITE = 0x2,
    eFILE_READWRITE = 0x3,
    eFILE_CREATE = 0x10,
    eFILE_CREATE_NEW = 0x20,
    eFILE_CREATE_TRUNCATE = 0x30,
    eFILE_EXECUTABLE = 0x100,  // permission bits 0776 instead of 0666
};
enum { eFILE_SEEK_SET = 1, eFILE_SEEK_CUR = 2, eFILE_SEEK_END = 3 };
enum : uint32_t { eFILE_ATTR_DIRECTORY = 0x10000000, eFILE_ATTR_REGULAR = 0x1000000 };

constexpr int FILE_MAX_FIND_PATH = 259;
struct FILE_FIND_T {
    DIR* pDirectory;
    char acPath[FILE_MAX_FIND_PATH + 1];  // robot path with a trailing "/"
};
struct FILE_ENTRY_T {
    struct dirent* pEntry;
    const char* pcName;
    uint32_t nAttributes;
    uint32_t nSize;
};

// A file this call creates gets permission bits 0666 (0776 with eFILE_EXECUTABLE); an existing
// file keeps its own.
FILE_HANDLE FILE_Open(const char* path, int mode);
int FILE_Read(FILE_HANDLE handle, void* buffer, int length);
// Reads until `length` bytes are in or the file ends (or a read fails): the bytes read.
int FILE_ReadUpTo(FILE_HANDLE handle, void* buffer, int length);
int FILE_Write(FILE_HANDLE handle, const void* buffer, int length);
// Writes until all `length` bytes are out or a write fails: the bytes written.
int FILE_WriteAll(FILE_HANDLE handle, const void* buffer, int length);
int FILE_Seek(FILE_HANDLE handle, int offset, int origin);
int FILE_Tell(FILE_HANDLE handle);   // the file's length; the position is kept
int FILE_Flush(FILE_HANDLE handle);  // empties the file
int FILE_Close(FILE_HANDLE handle);
int FILE_Control_Copy(const char* source, const char* target);
int FILE_Control_Remove(const char* path);
uint32_t FILE_Control_GetAttributes(const char* path);
int FILE_Control_MakeDirectory(const char* path);
int FILE_Control_RemoveDirectory(const char* path);
int FILE_Find_Start(FILE_FIND_T* find, const char* path, FILE_ENTRY_T* entry);
int FILE_Find_Next(FILE_FIND_T* find, FILE_ENTRY_T* entry);
int FILE_Find_End(FILE_FIND_T* find);
