/*
 * Gives the log, diary and statistics code its common text and file helpers: it formats time
 * stamps and record lines, lists folders, reads and writes whole files, and parses numbers out of
 * file names. The functions keep no state between calls and report failure through an empty
 * result, false or -1. Clean-up relies on the field order that RecordLine writes:
 * RemoveNamedBulkFiles splits the same comma-separated fields again to find the paths of bulk
 * files. Each path must then pass IsFileDirectlyIn before it is deleted, so a change to the line
 * layout has to be made in both places.
 */
#include "BlackBox/black_box_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "osal/debug.h"
#include "osal/file.h"

namespace blackbox {

std::string Stamp(const OSAC::CTimeStamp& time) {
    DATEINFO_T stDate;
    memset(&stDate, 0, sizeof(stDate));
    time.GetDateInfo(&stDate);
    char acStamp[32];
    // Zero padding gives every field a fixed width for four-digit years, so comparing two stamps
    // as strings also orders them by time. GetStringTimeReliability depends on that.
    snprintf(acStamp, sizeof(acStamp), "%04d%02d%02d%02d%02d%02d", stDate.nYear, stDate.nMonth, stDate.nDay,
             stDate.nHour, stDate.nMinute, stDate.nSecond);
    return acStamp;
}

std::string RecordLine(const OSAC::CTimeStamp& time, const char* tag, const char* name, const char* text,
                       size_t limit) {
    const std::string stamp = Stamp(time);
    // One extra character beyond the limit and its terminator; the newline counts towards the
    // limit.
    std::vector<char> line(limit + 2);
    const int nLength = snprintf(line.data(), line.size(), "%s.%06ld,%c%c%c%c,%s,%s\n", stamp.c_str(),
                                 static_cast<long>(time.m_nMicroSeconds), tag[0], tag[1], tag[2], tag[3],
                                 name != nullptr ? name : "", text != nullptr ? text : "");
    // snprintf returns the length the full line would have had, so a cut line is noticed here and
    // dropped whole instead of being stored without its newline.
    if (nLength < 0 || static_cast<size_t>(nLength) > limit)
        return std::string();
    // The explicit length keeps the line complete even when one of the tag characters is a zero
    // byte.
    return std::string(line.data(), static_cast<size_t>(nLength));
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    FILE_FIND_T stFind;
    FILE_ENTRY_T stEntry;
    // A walk that cannot start yields an empty list, which callers can't tell from an empty
    // folder.
    for (int nResult = FILE_Find_Start(&stFind, folder.c_str(), &stEntry); nResult == 0;
         nResult = FILE_Find_Next(&stFind, &stEntry)) {
        if (strcmp(stEntry.pcName, ".") == 0 || strcmp(stEntry.pcName, "..") == 0)
            continue;
        entries.push_back({stEntry.pcName, stEntry.nSize, (stEntry.nAttributes & eFILE_ATTR_REGULAR) != 0});
    }
    FILE_Find_End(&stFind);
    return entries;
}

bool ReadWholeFile(const std::string& path, std::string* text) {
    text->clear();
    const FILE_HANDLE hFile = FILE_Open(path.c_str(), eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE)
        return false;
    char acBlock[4096];
    int nGot = 0;
    while ((nGot = FILE_Read(hFile, acBlock, sizeof(acBlock))) > 0)
        text->append(acBlock, static_cast<size_t>(nGot));
    FILE_Close(hFile);
    // The loop ends on 0 at the end of the file or on a negative value for a read error; after an
    // error the text still holds the blocks read so far.
    return nGot == 0;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    const FILE_HANDLE hFile = FILE_Open(path.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (hFile == FILE_INVALID_HANDLE)
        return false;
    const bool bWritten = text.empty() || FILE_Write(hFile, text.data(), static_cast<int>(text.size())) ==
                                              static_cast<int>(text.size());
    // The close comes first in the expression so that the handle is released even when the write
    // fell short.
    return FILE_Close(hFile) == 0 && bWritten;
}

long long NumberBeforeExtension(const std::string& name) {
    const size_t nUnderscore = name.rfind('_');
    const size_t nDot = name.find('.');
    // The last test also rejects an empty number: in "a_.bbl" the dot is at 2 and the underscore
    // at 1, so 2 <= 2 gives -1.
    if (nUnderscore == std::string::npos || nDot == std::string::npos || nDot <= nUnderscore + 1)
        return -1;
    const std::string digits = name.substr(nUnderscore + 1, nDot - nUnderscore - 1);
    // Ten digits fit a long long but not always an int, so callers that need an int check the
    // range themselves.
    if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return atoll(digits.c_str());
}

bool IsFileDirectlyIn(const std::string& path, const std::string& folder) {
    // The comparison is purely textual, which is why the folder must end in "/": otherwise "/log"
    // would also match "/logs.blk".
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string name = path.substr(folder.size());
    return name != "." && name != ".." && name.find('/') == std::string::npos;
}

void RemoveNamedBulkFiles(const std::string& text, const std::vector<std::string>& folders,
                          const char* format) {
    size_t nStart = 0;
    while (nStart < text.size()) {
        size_t nEnd = text.find('\n', nStart);
        // A last line without a newline is still handled; the next start then lies past the end
        // and stops the loop.
        if (nEnd == std::string::npos)
            nEnd = text.size();
        const std::string line = text.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        const size_t nFirst = line.find(',');
        const size_t nSecond = nFirst == std::string::npos ? nFirst : line.find(',', nFirst + 1);
        const size_t nThird = nSecond == std::string::npos ? nSecond : line.find(',', nSecond + 1);
        // Only three commas make a usable line. The first line of a log file, its bare name, has
        // none and is passed over here.
        if (nThird == std::string::npos || line.compare(nFirst + 1, 4, "BULK") != 0)
            continue;
        const std::string name = line.substr(nSecond + 1, nThird - nSecond - 1);
        // The path is everything behind the third comma, so commas within the path do no harm,
        // while one in the name field would shift the split and make the folder check fail.
        const std::string path = line.substr(nThird + 1);
        bool bInside = path.size() > 4 && path.compare(path.size() - 4, 4, ".blk") == 0;
        bool bInFolder = false;
        for (const std::string& folder : folders)
            bInFolder = bInFolder || IsFileDirectlyIn(path, folder);
        if (!bInside || !bInFolder) {
            DEBG_Print(eDEBG_WARN, "BlackBox - bulk file outside its folder is kept (%s)\n", path.c_str());
            continue;
        }
        const int nResult = FILE_Control_Remove(path.c_str());
        DEBG_Print(eDEBG_INFO, format, name.c_str(), path.c_str(), nResult);
    }
}

}  // namespace blackbox
