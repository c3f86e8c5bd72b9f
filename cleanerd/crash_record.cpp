/*
 * Formats the death of a process as one fixed-size record and puts it at the head of the crash
 * file. The file is handled as a whole: its old records are read into a buffer one record further
 * back, the new one is copied in front, and the buffer is written over the emptied file.
 */
#include "cleanerd/crash_record.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "osal/debug.h"
#include "osal/file.h"

namespace {

const char kCrashFile[] = "/usr/data/blackbox/last_unexpected_info.txt";
constexpr int kFormatSize = 2 * CRASH_RECORD_SIZE;

// Copies a text, cut to the field's size less one, and its zero into the field; the field's
// other bytes stay as they were.
void PutText(char* field, int size, const char* text) {
    const size_t length = strnlen(text, static_cast<size_t>(size - 1));
    std::memcpy(field, text, length);
    field[length] = '\0';
}

}  // namespace

void BuildCrashRecord(char (&record)[CRASH_RECORD_SIZE], const DEBG_TIMEDATE_T& now, int pid, int status,
                      const char* name) {
    // The spaces come first because PutText writes only a text and its zero. The date takes bytes
    // 0 to 19 and its zero byte 20, so bytes 21 to 23 stay spaces.
    std::memset(record, ' ', sizeof(record));
    DATEINFO_T stDate = {};
    DEBG_GetDateInfo(&now, &stDate);
    char acText[kFormatSize];
    snprintf(acText, sizeof(acText), "\n%04d/%02d/%02d-%02d:%02d:%02d", stDate.nYear, stDate.nMonth,
             stDate.nDay, stDate.nHour, stDate.nMinute, stDate.nSecond);
    PutText(record, CRASH_DATE_SIZE, acText);
    snprintf(acText, sizeof(acText), "\n%s PID : %d (%d) (%s)",
             WIFSIGNALED(status) ? "Killed" : "Unexpected close", pid, status, name != nullptr ? name : "");
    PutText(record + CRASH_DATE_SIZE, CRASH_RECORD_SIZE - CRASH_DATE_SIZE, acText);
}

int WriteLastUnexpectedInfo(int pid, int status, const char* name) {
    const FILE_HANDLE file = FILE_Open(kCrashFile, eFILE_READWRITE | eFILE_CREATE);
    if (file == FILE_INVALID_HANDLE)
        return -1;
    DEBG_TIMEDATE_T stNow;
    DEBG_TimeDate(&stNow);
    char acRecord[CRASH_RECORD_SIZE];
    BuildCrashRecord(acRecord, stNow, pid, status, name);

    char acFile[CRASH_FILE_SIZE];
    std::memset(acFile, ' ', sizeof(acFile));
    FILE_Seek(file, 0, eFILE_SEEK_SET);
    // Reads at most 2048 - 128 = 1920 bytes, which drops the sixteenth old record. The loop
    // gathers short reads; where the file ends early, the rest of the table stays spaces.
    for (int done = 0; done < CRASH_FILE_SIZE - CRASH_RECORD_SIZE;) {
        const int got =
            FILE_Read(file, acFile + CRASH_RECORD_SIZE + done, CRASH_FILE_SIZE - CRASH_RECORD_SIZE - done);
        if (got <= 0)
            break;
        done += got;
    }
    std::memcpy(acFile, acRecord, sizeof(acRecord));
    // Emptied first, so that the file is exactly one table long whatever it held before.
    FILE_Flush(file);
    // The handle is closed before the count is judged, so a short write returns -1 without leaving
    // the file open.
    const int done = FILE_WriteAll(file, acFile, CRASH_FILE_SIZE);
    FILE_Close(file);
    return done == CRASH_FILE_SIZE ? 0 : -1;
}
