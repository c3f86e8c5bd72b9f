/*
 * Turns the records of a cleaning run into a diary file and, at release, into a two-line abstract
 * kept in a table of ten slots. A run goes through StartLoggingDiary, WriteDiary and
 * ReleaseLoggingDiary; while m_stCurrent has number -1 no diary is open and records are ignored.
 * At release the file is read back: a complete one enters the table, another is deleted with the
 * bulk files it names. Both summaries are written from the table, which must be sorted newest
 * first by then. The constructor rebuilds that table from the folder.
 */
#include "BlackBox/diary_manager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BlackBox/black_box_files.h"
#include "osal/debug.h"

namespace {

constexpr const char* kAbstractFile = "AbstractFile.txt";
constexpr const char* kRecentFile = "RecentAbsFile.txt";
constexpr const char* kMapName = "MAPDATA";
constexpr const char* kBulkRemoved =
    "CDiaryManager::RemoveBulkFileFromDryData : Remove Bulk File[%s][%s][%d]\n";
// A record too long for this limit comes back from RecordLine as an empty string, and WriteDiary
// then discards the whole diary.
constexpr size_t kLineLimit = 1023;
constexpr int kLargestNumber = 2147483646;
// Equals kHead plus 1024. From this size on, the tail of at most 2048 bytes always fits into the
// file, so the subtraction in ReadExaminedText cannot wrap.
constexpr size_t kWholeBelow = 3072;
constexpr size_t kHead = 2048;
// Distance from the start of a "BULK" line to its tag: the stamp, ".", microseconds and ",".
constexpr size_t kTagOffset = 22;

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

bool EndsWith(const std::string& text, const char* end) {
    // The size is compared first because the unsigned subtraction would wrap for a text shorter
    // than the ending.
    const size_t n = strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Searches for plain substrings anywhere in the text, so neither their order nor the record they
// stand in matters. The tests form a chain, and only the first thing missing is logged. "End
// Cleaning" alone passes its own test but still needs one of the end options, and a docked end
// counts only together with "Set Auto recleaning".
bool CheckFileCompletion(const std::string& text) {
    const char* pcMissing = nullptr;
    if (!Contains(text, "App_ZZ") && !Contains(text, "App_SB"))
        pcMissing = "CDiaryManager::CheckFileCompletion - Not ZZ or SB\n";
    else if (!Contains(text, "Begin") && !Contains(text, "MapReuse"))
        pcMissing = "CDiaryManager::CheckFileCompletion - Begin(X)\n";
    else if (!Contains(text, "End Cleaning"))
        pcMissing = "CDiaryManager::CheckFileCompletion - End Cleaning(X)\n";
    else if (!Contains(text, "BULK"))
        pcMissing = "CDiaryManager::CheckFileCompletion - BULK(X)\n";
    else if (!Contains(text, "Certified Clean") && !Contains(text, "complete and repeat") &&
             !Contains(text, "End Cleaning and Homing") &&
             !(Contains(text, "Set Auto recleaning") && Contains(text, "End Cleaning (Docked)")))
        pcMissing = "CDiaryManager::CheckFileCompletion - Can't Find end option\n";
    if (pcMissing == nullptr)
        return true;
    DEBG_Print(eDEBG_INFO, "%s", pcMissing);
    return false;
}

}  // namespace

// File names are appended to `path` without a separator, so it must end in "/". The table has to
// exist before the summaries are drawn from it, and PublishRecent sends the string that
// MakeRecentAbstractFile has just set.
CDiaryManager::CDiaryManager(const char* path, const char* prefix, CBlackBoxServiceMessage* message,
                             const char* logFolder)
    : m_strPath(path != nullptr ? path : ""),
      m_strPrefix(prefix != nullptr ? prefix : ""),
      m_strLogFolder(logFolder != nullptr ? logFolder : ""),
      m_poMessage(message) {
    BuildTable();
    MakeAbstractFile();
    MakeRecentAbstractFile();
    PublishRecent();
}

// A diary still open is closed but neither judged nor deleted; the next manager built on the
// folder examines it like the others.
CDiaryManager::~CDiaryManager() {
    m_oFile.Close();
}

bool CDiaryManager::ReadExaminedText(const std::string& path, std::string* text) {
    std::string whole;
    if (!blackbox::ReadWholeFile(path, &whole))
        return false;
    if (whole.size() < kWholeBelow) {
        *text = whole;
        return true;
    }
    // The tail is the last partial block of 1024 bytes, or a full one, plus the block before it:
    // 1025 to 2048 bytes. A file of 4196 bytes gives 100 + 1024 = 1124; one of 4096 gives 1024 +
    // 1024 = 2048, which meets the head exactly.
    size_t nTail = whole.size() % 1024;
    nTail = (nTail == 0 ? 1024 : nTail) + 1024;
    *text = whole.substr(0, kHead) + whole.substr(whole.size() - nTail);
    return true;
}

bool CDiaryManager::MakeAbstractDryData(const std::string& text, std::string* abstract) {
    if (!CheckFileCompletion(text)) {
        DEBG_Print(eDEBG_INFO, "CDiaryManager::MakeAbstractDryData - CheckFileCompletion: Wrong Dry File\n");
        return false;
    }
    // The last "BULK" line supplies the end time. The test against kTagOffset keeps the step back
    // to that line's stamp inside the text, and the minimum of 15 characters keeps the substr
    // below from throwing.
    const size_t nBulk = text.rfind("BULK");
    if (nBulk == std::string::npos || nBulk < kTagOffset || text.size() < 15) {
        DEBG_Print(eDEBG_INFO, "CDiaryManager::MakeAbstractDryData - No Bulk data\n");
        return false;
    }
    // App_ZZ alone gives 1; App_SB gives 0 even when both occur. A reservation adds 2, so App_ZZ
    // with "RESERV" is 3.
    int nKind = Contains(text, "App_ZZ") && !Contains(text, "App_SB") ? 1 : 0;
    if (Contains(text, "RESERV") || Contains(text, "Reservation Clean"))
        nKind += 2;
    const int nResult = Contains(text, "Re-cleaned") ? 2 : 1;
    // Index 15 lies just past the 14 digits of the stamp and the "_", so a first line
    // "20140516103744_7" yields 7.
    const size_t nLineEnd = text.find('\n');
    const std::string digits =
        text.substr(15, std::min<size_t>(6, (nLineEnd == std::string::npos ? text.size() : nLineEnd) - 15));
    const int nNumber = atoi(digits.c_str());
    const char* s = text.c_str();
    // Both pointers aim into the running text; the precisions in the format cut the pieces out, so
    // no terminators are needed. "20140516113744" is printed as "2014.05.16 11:37:44".
    const char* e = s + nBulk - kTagOffset;
    char acAbstract[256];
    snprintf(acAbstract, sizeof(acAbstract),
             "%.4s.%.2s.%.2s %.2s:%.2s:%.2s %d %d %d %d %d\n%.4s.%.2s.%.2s %.2s:%.2s:%.2s %d %d %d %d %d\n",
             s, s + 4, s + 6, s + 8, s + 10, s + 12, nKind, 0, 1, nNumber, nNumber, e, e + 4, e + 6, e + 8,
             e + 10, e + 12, nKind, nResult, 1, nNumber, nNumber);
    *abstract = acAbstract;
    return true;
}

// Judges the diaries by the same two steps as ReleaseDiaryFile, so a restart arrives at the same
// abstracts. Whatever cannot be read or is incomplete is deleted here.
void CDiaryManager::BuildTable() {
    for (const blackbox::FolderEntry& entry : blackbox::ListFolder(m_strPath)) {
        if (!entry.regular || entry.name.compare(0, m_strPrefix.size(), m_strPrefix) != 0 ||
            !EndsWith(entry.name, ".dry"))
            continue;
        SDiaryFileTableElement_t stElement;
        stElement.nNumber = static_cast<int>(blackbox::NumberBeforeExtension(entry.name));
        stElement.strFileName = entry.name;
        std::string text;
        if (!ReadExaminedText(m_strPath + entry.name, &text)) {
            DEBG_Print(eDEBG_INFO, "CDiaryManager::ExtractAbstractData - Can't open dry file (%s)\n",
                       entry.name.c_str());
            RemoveDiary(entry.name);
            continue;
        }
        if (!MakeAbstractDryData(text, &stElement.strAbstract)) {
            RemoveDiary(entry.name);
            continue;
        }
        EnterTable(stElement, false);
    }
    // The slots were filled in the order of the folder listing, while MakeRecentAbstractFile takes
    // slot 0 for the newest.
    SortTable();
}

// A free slot is filled wherever it is, which can leave the table unsorted, so callers must sort
// before they use the order.
void CDiaryManager::EnterTable(const SDiaryFileTableElement_t& element, bool newest) {
    for (SDiaryFileTableElement_t& stSlot : m_astTable) {
        if (stSlot.nNumber == -1) {
            stSlot = element;
            return;
        }
    }
    // Only after sorting is the last slot the one with the lowest number. With 2 to 11 in the
    // table, 12 pushes out 2, while a 1 found in the folder is deleted itself.
    SortTable();
    SDiaryFileTableElement_t& stOldest = m_astTable[TABLE_SIZE - 1];
    if (!newest && element.nNumber < stOldest.nNumber) {
        RemoveDiary(element.strFileName);
        return;
    }
    // The deletion must come before the assignment, since the slot still holds the name of the
    // file to delete.
    RemoveDiary(stOldest.strFileName);
    stOldest = element;
}

// Sorts by falling number, so empty slots with their -1 sink to the end.
void CDiaryManager::SortTable() {
    for (int i = 0; i < TABLE_SIZE; ++i)
        for (int j = i + 1; j < TABLE_SIZE; ++j)
            if (m_astTable[i].nNumber < m_astTable[j].nNumber)
                std::swap(m_astTable[i], m_astTable[j]);
}

int CDiaryManager::LargestNumber() const {
    // Starting at 0 makes the first diary of an empty table number 1. The loop looks at every
    // slot, so it does not depend on the order.
    int nLargest = 0;
    for (const SDiaryFileTableElement_t& stSlot : m_astTable)
        nLargest = std::max(nLargest, stSlot.nNumber);
    return nLargest;
}

// Reads the whole file, not just its head and tail, so that bulk files named in the middle are
// found too. This has to happen before the diary is deleted; if the read fails, the diary alone is
// removed.
void CDiaryManager::RemoveDiary(const std::string& name) {
    std::string text;
    if (blackbox::ReadWholeFile(m_strPath + name, &text)) {
        std::vector<std::string> folders = {m_strPath};
        if (!m_strLogFolder.empty())
            folders.push_back(m_strLogFolder);
        blackbox::RemoveNamedBulkFiles(text, folders, kBulkRemoved);
    }
    FILE_Control_Remove((m_strPath + name).c_str());
}

void CDiaryManager::RemoveAllDiaryFiles() {
    for (const blackbox::FolderEntry& entry : blackbox::ListFolder(m_strPath)) {
        if (!entry.regular)
            continue;
        // Works from the folder listing instead of the table, so diaries that never entered the
        // table go as well. They go through RemoveDiary to take their bulk files along, while map
        // files are matched by name and need no diary that mentions them.
        const bool bDiary =
            entry.name.compare(0, m_strPrefix.size(), m_strPrefix) == 0 && EndsWith(entry.name, ".dry");
        const bool bMap = entry.name.compare(0, strlen(kMapName) + 1, std::string(kMapName) + "_") == 0 &&
                          EndsWith(entry.name, ".blk");
        if (bDiary)
            RemoveDiary(entry.name);
        else if (bMap || entry.name == kAbstractFile || entry.name == kRecentFile)
            FILE_Control_Remove((m_strPath + entry.name).c_str());
    }
    for (SDiaryFileTableElement_t& stSlot : m_astTable)
        stSlot.clear();
}

void CDiaryManager::DiscardOpenDiary() {
    if (m_stCurrent.nNumber == -1)
        return;
    // The file is closed before RemoveDiary reads it back and deletes it. The clearing comes last
    // because it wipes the name; from then on records are ignored until the next start.
    m_oFile.Close();
    RemoveDiary(m_stCurrent.strFileName);
    m_stCurrent.clear();
}

void CDiaryManager::StartLoggingDiary(int option) {
    m_bRecleaned = false;
    if (option == eDIARY_CREATE_KEEP || !m_bIdentified)
        return;
    // The open diary is kept, so the re-cleaning goes into the same file. The flag makes
    // WriteDiary add its mark at the next map record.
    if (option == eDIARY_CREATE_RECLEAN) {
        m_bRecleaned = true;
        DEBG_Print(eDEBG_ERROR, "CDiaryManager - StartLoggingDiary Reclean Continue\n");
        return;
    }
    // A diary still open here was never released and is dropped. With an option other than
    // eDIARY_CREATE_NEW this is all that happens.
    DiscardOpenDiary();
    if (option != eDIARY_CREATE_NEW)
        return;
    // Keeps the addition below from overflowing an int: at 2147483646 all diaries are deleted and
    // numbering starts again at 1.
    if (LargestNumber() >= kLargestNumber)
        RemoveAllDiaryFiles();
    // Counts from the table alone, so the number of a diary that was discarded is used again by
    // the next run.
    const int nNumber = LargestNumber() + 1;
    const std::string first =
        blackbox::Stamp(OSAC::CTimeStamp::GetDateTime()) + "_" + std::to_string(nNumber);
    m_stCurrent.nNumber = nNumber;
    m_stCurrent.strFileName = m_strPrefix + first + ".dry";
    // This first line is where MakeAbstractDryData later finds the start time and the number. If
    // it cannot be written in full, the file is removed and the run goes on without a diary.
    const std::string line = first + "\n";
    if (m_oFile.Open((m_strPath + m_stCurrent.strFileName).c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE) !=
            0 ||
        m_oFile.Write(line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size())) {
        DEBG_Print(eDEBG_INFO, "CDiaryManager - Can't open new diary file\n");
        m_oFile.Close();
        FILE_Control_Remove((m_strPath + m_stCurrent.strFileName).c_str());
        m_stCurrent.clear();
    }
}

bool CDiaryManager::AppendToDiary(const std::string& text) {
    return m_oFile.Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

void CDiaryManager::WriteMapFile(const std::string& path, const BlackBoxLogBulk_t& bulk) {
    OSAC::CFile oMap;
    if (oMap.Open(path.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE) != 0) {
        DEBG_Print(eDEBG_ERROR, "CDiaryManager::BulkDiaryMapFile - blk file open failed (%s): %s\n",
                   path.c_str(), strerror(errno));
        return;
    }
    // A full data folder leaves a short or empty snapshot behind: the run goes on, but says so.
    const int nSize = static_cast<int>(bulk.m_nSize);
    const int nWritten = oMap.Write(bulk.m_acData, nSize);
    // errno is copied before Close, which may overwrite it. A short count sets no error of its
    // own, hence the fixed words.
    const std::string reason = nWritten < 0 ? strerror(errno) : "cut short";
    const bool bClosed = oMap.Close() == 0;
    if (nWritten != nSize || !bClosed)
        DEBG_Print(eDEBG_ERROR,
                   "CDiaryManager::BulkDiaryMapFile - blk file write failed (%s): %d of %d bytes: %s\n",
                   path.c_str(), nWritten < 0 ? 0 : nWritten, nSize,
                   nWritten != nSize ? reason.c_str() : strerror(errno));
}

int CDiaryManager::WriteDiary(const OSAC::CTimeStamp* time, const char* name, const char* tag,
                              const char* text, const BlackBoxLogBulk_t* bulk) {
    if (!m_bIdentified || m_stCurrent.nNumber == -1 || time == nullptr || tag == nullptr)
        return 0;
    std::string lineText = text != nullptr ? text : "";
    if (strncmp(tag, "BULK", 4) == 0 && name != nullptr && strcmp(name, kMapName) == 0) {
        // Each mark replaces the newline that ends the file and brings its own, so it extends the
        // last record instead of starting a line. With both flags set, "End Cleaning and Homing"
        // becomes "End Cleaning and Homing, Re-cleaned, Certified Clean".
        for (const char* pcMark :
             {m_bRecleaned ? ", Re-cleaned\n" : nullptr, m_bCertified ? ", Certified Clean\n" : nullptr}) {
            if (pcMark != nullptr && m_oFile.Seek(-1, eFILE_SEEK_END) >= 0)
                AppendToDiary(pcMark);
        }
        // The path passed in gives way to the diary's own, such as "MAPDATA_1.blk" for diary 1, so
        // that RemoveDiary later finds the snapshot by the name in the line.
        lineText = m_strPath + name + "_" + std::to_string(m_stCurrent.nNumber) + ".blk";
        if (bulk != nullptr)
            WriteMapFile(lineText, *bulk);
    }
    // Set after the map step, so the mark appears only when a map record follows the end record.
    // The flag lasts until release.
    if (Contains(lineText, "End Cleaning and Homing"))
        m_bCertified = true;
    const std::string line = blackbox::RecordLine(*time, tag, name, lineText.c_str(), kLineLimit);
    if (line.empty() || !AppendToDiary(line)) {
        DEBG_Print(eDEBG_ERROR, line.empty() ? "CBlackBoxService - Fail to Write Buffer\n"
                                             : "CBlackBoxService - Fail to Write log file\n");
        DiscardOpenDiary();
    }
    // Also returned when this record led to the discard: a diary was open when it came.
    return 1;
}

void CDiaryManager::ReleaseLoggingDiary(int option) {
    if (option == eDIARY_RELEASE_NONE)
        return;
    const bool bDiscard = option == eDIARY_RELEASE_DISCARD || option == eDIARY_RELEASE_REMOVE_ALL;
    ReleaseDiaryFile(bDiscard);
    if (option == eDIARY_RELEASE_REMOVE_ALL) {
        // Runs after the release so that no diary is open any more. With the table empty, the call
        // below deletes the recent file and sets the abstract back to "false".
        RemoveAllDiaryFiles();
        MakeRecentAbstractFile();
    }
}

void CDiaryManager::ReleaseDiaryFile(bool discard) {
    m_bCertified = false;
    if (m_stCurrent.nNumber == -1)
        return;
    if (discard) {
        DiscardOpenDiary();
        return;
    }
    // Closed first, because the diary is judged by what is read back from the disk.
    m_oFile.Close();
    std::string text;
    bool bEntered = false;
    if (ReadExaminedText(m_strPath + m_stCurrent.strFileName, &text) &&
        MakeAbstractDryData(text, &m_stCurrent.strAbstract)) {
        EnterTable(m_stCurrent, true);
        SortTable();
        bEntered = true;
    } else {
        RemoveDiary(m_stCurrent.strFileName);
    }
    MakeAbstractFile();
    MakeRecentAbstractFile();
    // Cleared only now, since the table entry was copied from it and the failure branch needs its
    // file name. A run that was turned down publishes nothing.
    m_stCurrent.clear();
    if (bEntered)
        PublishRecent();
    m_bRecleaned = false;
}

void CDiaryManager::MakeAbstractFile() {
    const std::string path = m_strPath + kAbstractFile;
    OSAC::CFile oFile;
    if (oFile.Open(path.c_str(), eFILE_READWRITE | eFILE_CREATE_TRUNCATE) != 0) {
        DEBG_Print(eDEBG_INFO, "CDiaryManager - Can't open abstract file (%s)\n", path.c_str());
        return;
    }
    bool bWritten = true;
    // Runs backwards through the table to write the oldest diary first, skipping empty slots. A
    // failed write ends the loop and the partial file is deleted.
    for (int i = TABLE_SIZE - 1; i >= 0 && bWritten; --i) {
        const std::string& text = m_astTable[i].strAbstract;
        if (m_astTable[i].nNumber != -1 && !text.empty())
            bWritten =
                oFile.Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    }
    oFile.Close();
    if (!bWritten) {
        FILE_Control_Remove(path.c_str());
        DEBG_Print(eDEBG_INFO, "CDiaryManager - Can't write abstract file (%s)\n", path.c_str());
    }
}

void CDiaryManager::MakeRecentAbstractFile() {
    const std::string path = m_strPath + kRecentFile;
    // "false" stands for no abstract and remains on every early return. The text replaces it only
    // after the file is written, so memory and file agree.
    m_strRecentAbstract = "false";
    const SDiaryFileTableElement_t& stNewest = m_astTable[0];
    if (stNewest.nNumber == -1 || stNewest.strAbstract.empty()) {
        FILE_Control_Remove(path.c_str());
        DEBG_Print(eDEBG_INFO, "CDiaryManager - Recent abstract file is empty(%s)\n", path.c_str());
        return;
    }
    std::string line = stNewest.strAbstract;
    // Joins the two lines with a comma and drops the last newline, so the recent abstract is a
    // single line.
    const size_t nFirst = line.find('\n');
    if (nFirst != std::string::npos)
        line[nFirst] = ',';
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!blackbox::WriteWholeFile(path, line)) {
        FILE_Control_Remove(path.c_str());
        DEBG_Print(eDEBG_INFO, "CDiaryManager - Can't write recent abstract file (%s)\n", path.c_str());
        return;
    }
    m_strRecentAbstract = line;
}

void CDiaryManager::PublishRecent() {
    if (m_poMessage != nullptr)
        m_poMessage->PublishDiaryLogEnd(m_strRecentAbstract.c_str());
}
