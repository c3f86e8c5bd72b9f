// The black box's log files: creation with the time-reliability mark, rotation by count and
// folder size, the record lines and the removal of a log file with the bulk files it names.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "BlackBox/black_box_files.h"
#include "BlackBox/black_box_service.h"
#include "osal/debug.h"

namespace {
// One below the largest int, so that adding 1 to any accepted sequence number can't overflow.
constexpr int kLargestSequence = 2147483646;
// Counts the whole record line with stamp, tag, name and newline, not just the text.
constexpr size_t kLineLimit = 1022;

// A log name's sequence number; a name without one counts as 0, as an undated old file.
int SequenceOf(const std::string& name) {
    const long long nNumber = blackbox::NumberBeforeExtension(name);
    // Up to ten digits can arrive here, so 9999999999 is out of int range and also becomes 0.
    return nNumber < 0 || nNumber > INT_MAX ? 0 : static_cast<int>(nNumber);
}

int DecimalAt(const std::string& text, size_t start, size_t length) {
    // substr throws when the start lies beyond the end, so short names give 0 instead.
    return start < text.size() ? atoi(text.substr(start, length).c_str()) : 0;
}
}  // namespace

// Adds up every entry in the folder, not only the logs, so bulk files use up the size limit as
// well.
long long CBlackBoxService::FolderSize() {
    long long nSize = 0;
    for (const blackbox::FolderEntry& entry : blackbox::ListFolder(m_strSavePath))
        nSize += entry.size;
    return nSize;
}

void CBlackBoxService::RemoveLogFile(const std::string& name) {
    const std::string path = m_strSavePath + name;
    std::string text;
    // The log must be read before it is removed, because its "BULK" lines are what tells which
    // bulk files belong to it.
    if (blackbox::ReadWholeFile(path, &text))
        blackbox::RemoveNamedBulkFiles(text, {m_strSavePath},
                                       "BlackBoxService::RemoveBulkFile : Remove Bulk File[%s][%s][%d]\n");
    const int nResult = FILE_Control_Remove(path.c_str());
    DEBG_Print(eDEBG_INFO, "BlackBoxService::RemoveLogFile : Remove Log File[%s][%d]\n", path.c_str(),
               nResult);
}

// Deletes old logs until both the count and the folder size are below their limits, which leaves
// room for the file CreateLogFile is about to add. With a maximum of 3 and the sequences 4, 5 and
// 6 present, 4 goes, two remain and the new file becomes the third. Removed names are blanked in
// the table rather than erased, so each pass skips them.
void CBlackBoxService::RotateLogFiles(std::vector<std::string>* table, int* count, long long* size,
                                      int* largest) {
    while (*count >= m_nMaxCount || *size >= m_nMaxSize) {
        int nDateCandidate = -1;
        int nSequenceCandidate = -1;
        int nBestDate = INT_MAX;
        int nBestTime = INT_MAX;
        int nBestSequence = INT_MAX;
        for (size_t i = 0; i < table->size(); ++i) {
            const std::string& name = (*table)[i];
            if (name.empty())
                continue;
            const int nSequence = SequenceOf(name);
            // Names without a sequence number are ranked by the 8 date digits and 6 time digits
            // that follow the prefix, apart from the numbered ones.
            if (nSequence == 0) {
                const int nDate = DecimalAt(name, m_strLogPrefix.size(), 8);
                const int nTime = DecimalAt(name, m_strLogPrefix.size() + 8, 6);
                if (nDate <= nBestDate && nTime <= nBestTime) {
                    nBestDate = nDate;
                    nBestTime = nTime;
                    nDateCandidate = static_cast<int>(i);
                }
            } else if (nSequence < nBestSequence) {
                nBestSequence = nSequence;
                nSequenceCandidate = static_cast<int>(i);
            }
            *largest = std::max(*largest, nSequence);
        }
        // An unnumbered file goes before any numbered one; among the numbered, the lowest sequence
        // goes first.
        const int nVictim = nDateCandidate >= 0 ? nDateCandidate : nSequenceCandidate;
        // Other files may keep the folder full when no log file is left: the loop ends there.
        if (nVictim < 0)
            break;
        RemoveLogFile((*table)[nVictim]);
        (*table)[nVictim].clear();
        // The count drops and the name is blanked even if the removal failed, so every pass uses
        // up one entry and the loop must end. The size is measured afresh because bulk files may
        // have gone along with the log.
        --*count;
        *size = FolderSize();
    }
}

// Starts a new log and returns TIME_TRUSTED when its mark is "I" or "C", 0 for another mark and -1
// when the file can't be opened or its first line written. A log still open is closed first, since
// rotation may pick it for removal.
int CBlackBoxService::CreateLogFile() {
    if (m_pLogFile)
        ReleaseLogFile();
    std::vector<std::string> table;
    int nCount = 0;
    int nLargest = 0;
    long long nSize = 0;
    for (const blackbox::FolderEntry& entry : blackbox::ListFolder(m_strSavePath)) {
        // Sizes are added before the prefix test so that the total agrees with FolderSize.
        nSize += entry.size;
        if (entry.name.compare(0, m_strLogPrefix.size(), m_strLogPrefix) != 0)
            continue;
        table.push_back(entry.name);
        ++nCount;
        nLargest = std::max(nLargest, SequenceOf(entry.name));
    }
    DEBG_Print(eDEBG_INFO, "\n BlackBoxService::CreateLogFile : TotalFileSize(%lld),TotalFileCount(%d)\n",
               nSize, nCount);
    // The largest number was taken before rotation, so numbering goes on from it even if the file
    // that carried it is deleted. At the upper bound the count starts over and the new file gets
    // 1.
    if (nLargest < kLargestSequence) {
        RotateLogFiles(&table, &nCount, &nSize, &nLargest);
    } else {
        DEBG_Print(eDEBG_INFO, "Blackbox - CreateLogFile, over than max sequence number_%d\n", nLargest);
        nLargest = 0;
    }
    m_nSequence = nLargest + 1;

    const std::string stamp = blackbox::Stamp(OSAC::CTimeStamp::GetDateTime());
    // The mark is worked out before the new file exists; otherwise the folder walk would find the
    // new file itself as the latest log.
    const std::string mark = GetStringTimeReliability(stamp);
    const std::string name = stamp + "_" + mark + "_" + std::to_string(m_nSequence);
    // With prefix "bb", mark "C" and sequence 8 the file is "bb", the 14-digit stamp and
    // "_C_8.bbl". SequenceOf and GetStringTimeReliability take this form apart again.
    const std::string path = m_strSavePath + m_strLogPrefix + name + ".bbl";
    const std::string first = name + "\n";
    // The file is held locally until its first line is written, so after a failure m_pLogFile
    // stays null and WriteLogFile drops records.
    std::unique_ptr<OSAC::CFile> poFile(new OSAC::CFile());
    if (poFile->Open(path.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE) != 0 ||
        poFile->Write(first.data(), static_cast<int>(first.size())) != static_cast<int>(first.size())) {
        DEBG_Print(eDEBG_ERROR, "CBlackBoxService - Can't open m_pLogFile\n");
        poFile->Close();
        return -1;
    }
    m_pLogFile = std::move(poFile);
    return mark == "I" || mark == "C" ? TIME_TRUSTED : 0;
}

// Derives the mark from the connection state and the log with the highest sequence. Connection
// state 1 gives "C"; no earlier log gives "U"; an earlier log stamped later than now gives "D".
// Otherwise "I" follows a "C" or "I", and "U" follows anything else. Offline starts after a "C"
// thus give "I", "I" and so on, until a "D" or "U" breaks the chain.
std::string CBlackBoxService::GetStringTimeReliability(const std::string& stamp) {
    if (m_nConnectionState == 1)
        return "C";
    std::string latestStamp;
    std::string latestMark;
    long long nBest = -1;
    for (const blackbox::FolderEntry& entry : blackbox::ListFolder(m_strSavePath)) {
        const std::string& name = entry.name;
        const size_t nExtension = name.rfind(".bbl");
        const size_t nFirst = name.find('_');
        // The first underscore must come after the prefix, as the stamp is cut out between the
        // two.
        if (name.compare(0, m_strLogPrefix.size(), m_strLogPrefix) != 0 || nExtension == std::string::npos ||
            nFirst == std::string::npos || nFirst < m_strLogPrefix.size() || nFirst > nExtension)
            continue;
        const size_t nLast = name.rfind('_', nExtension);
        const long long nNumber = atoll(name.substr(nLast + 1, nExtension - nLast - 1).c_str());
        // Of two files with the same number, the one later in the walk wins.
        if (nNumber < nBest)
            continue;
        nBest = nNumber;
        latestStamp = name.substr(m_strLogPrefix.size(), nFirst - m_strLogPrefix.size());
        // The mark is the single character before the last underscore; a name with only one
        // underscore carries none and leads to "U".
        latestMark = nLast > nFirst ? name.substr(nLast - 1, 1) : std::string();
    }
    if (latestStamp.empty())
        return "U";
    if (latestStamp > stamp)
        return "D";
    return latestMark == "C" || latestMark == "I" ? "I" : "U";
}

int CBlackBoxService::ReleaseLogFile() {
    if (!m_pLogFile) {
        DEBG_Print(eDEBG_ERROR, "Black Box Log File should be Create first!\n");
        return -1;
    }
    m_pLogFile->Close();
    m_pLogFile.reset();
    return 0;
}

void CBlackBoxService::WriteLogFile(const OSAC::CTimeStamp& time, const char* name, const char* tag,
                                    const char* text) {
    if (!m_pLogFile) {
        DEBG_Print(eDEBG_ERROR,
                   "CBlackBoxService : (WirteLogFile) Black Box Log File should be Create first!\n");
        return;
    }
    const std::string line = blackbox::RecordLine(time, tag, name, text, kLineLimit);
    // An over-long record arrives as an empty line and is treated like a failed write: the log is
    // closed, and later records are dropped until CreateLogFile succeeds again.
    if (line.empty() ||
        m_pLogFile->Write(line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size())) {
        DEBG_Print(eDEBG_ERROR, "CBlackBoxService - Fail write log file\n");
        ReleaseLogFile();
    }
}
