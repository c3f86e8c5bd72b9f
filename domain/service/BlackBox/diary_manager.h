#pragma once
// The diaries of the black box: one ".dry" file per cleaning run whose clock is trusted, with
// the run's map snapshot beside it. A finished run that is complete gets a two-line abstract and a
// place in the table of the ten newest diaries; "AbstractFile.txt" and "RecentAbsFile.txt" sum
// them up. Runs on the black box's service thread.
#include <string>

#include "catalog/black_box_service_message.h"
#include "osac/file.h"
#include "osac/time_stamp.h"

struct SDiaryFileTableElement_t {
    int nNumber = -1;  // -1: empty slot
    std::string strFileName;
    std::string strAbstract;
    void clear() {
        nNumber = -1;
        strFileName.clear();
        strAbstract.clear();
    }
};

class CDiaryManager {
public:
    static constexpr int TABLE_SIZE = 10;

    // Builds the table from the folder, rewrites both summaries and publishes the recent abstract.
    // `logFolder` is the black box's log folder: diaries may name its bulk files too.
    CDiaryManager(const char* path, const char* prefix, CBlackBoxServiceMessage* message,
                  const char* logFolder = nullptr);
    virtual ~CDiaryManager();
    CDiaryManager(const CDiaryManager&) = delete;
    CDiaryManager& operator=(const CDiaryManager&) = delete;

    void SetIdentified(bool identified) { m_bIdentified = identified; }
    void StartLoggingDiary(int option);
    void ReleaseLoggingDiary(int option);
    // 0 when no diary is being written, 1 otherwise.
    int WriteDiary(const OSAC::CTimeStamp* time, const char* name, const char* tag, const char* text,
                   const BlackBoxLogBulk_t* bulk);

    const std::string& GetRecentAbstract() const { return m_strRecentAbstract; }
    const SDiaryFileTableElement_t& GetTableElement(int index) const { return m_astTable[index]; }

    // The abstract of a diary's text as read for it (below); false when the diary is incomplete.
    static bool MakeAbstractDryData(const std::string& text, std::string* abstract);
    // The text a diary's abstract is made from: the whole of a small file, else its head and tail.
    static bool ReadExaminedText(const std::string& path, std::string* text);

private:
    void BuildTable();
    // Puts a diary with its abstract into the table. When it is full the oldest is deleted for
    // it, or, unless it is the run just finished (`newest`), the newcomer when it is older still.
    void EnterTable(const SDiaryFileTableElement_t& element, bool newest);
    void SortTable();
    int LargestNumber() const;
    void ReleaseDiaryFile(bool discard);
    void DiscardOpenDiary();
    // Deletes a diary and the bulk files it names.
    void RemoveDiary(const std::string& name);
    // Deletes the diaries, their map files and the summaries; nothing else of the folder.
    void RemoveAllDiaryFiles();
    void MakeAbstractFile();
    void MakeRecentAbstractFile();
    void PublishRecent();
    bool AppendToDiary(const std::string& text);
    // The run's map snapshot; a failure is logged and the diary goes on.
    void WriteMapFile(const std::string& path, const BlackBoxLogBulk_t& bulk);

    OSAC::CFile m_oFile;
    std::string m_strPath;
    std::string m_strPrefix;
    std::string m_strLogFolder;
    bool m_bIdentified = false;
    bool m_bRecleaned = false;
    bool m_bCertified = false;
    int m_nNumber = -1;
    CBlackBoxServiceMessage* m_poMessage;
    SDiaryFileTableElement_t m_astTable[TABLE_SIZE];
    SDiaryFileTableElement_t m_stCurrent;
    std::string m_strRecentAbstract = "false";
};
