#pragma once
// The black box "/BlackBox": appends every service's records to the current log file (".bbl"),
// keeps bulk records (map snapshots) as ".blk" files, feeds the diaries and keeps the statistics
// file. A log file is made at the start of each cleaning run; old ones are removed by count and
// by the size of the folder.
#include <memory>
#include <string>
#include <vector>

#include "BlackBox/statistic_file.h"
#include "osac/file.h"
#include "osac/time_stamp.h"
#include "service/aservice.h"

class CBlackBoxServiceMessage;
class CDiaryManager;
struct BlackBoxLogBulk_t;

class CBlackBoxService : public AService {
public:
    static constexpr int DEFAULT_MAX_COUNT = 10;
    static constexpr long long DEFAULT_MAX_SIZE = 20971520;
    // CreateLogFile's result when the new file's clock is trusted.
    static constexpr int TIME_TRUSTED = 99;

    CBlackBoxService() = default;
    ~CBlackBoxService() override;

    static IService* CreateForName();

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    // 99 (trusted clock), 0, or -1 when the file cannot be made.
    int CreateLogFile();
    // "C", "I", "D" or "U" for a new file stamped `stamp`.
    std::string GetStringTimeReliability(const std::string& stamp);
    int ReleaseLogFile();
    int GetSequenceNumber() const { return m_nSequence; }

private:
    bool ReadParameters();
    int GetTotalFileCount();
    void HandleRequestWriteLog(AServiceMessage* message);
    void WriteLogFile(const OSAC::CTimeStamp& time, const char* name, const char* tag, const char* text);
    // Removes log files while there are too many or the folder is too big; ends when none is left.
    void RotateLogFiles(std::vector<std::string>* table, int* count, long long* size, int* largest);
    long long FolderSize();
    void RemoveLogFile(const std::string& name);

    bool m_bReady = false;
    std::string m_strSavePath;
    std::string m_strStatisticPath;
    std::string m_strLogPrefix;
    std::string m_strDiaryPath;
    std::string m_strDiaryPrefix;
    int m_nMaxCount = DEFAULT_MAX_COUNT;
    long long m_nMaxSize = DEFAULT_MAX_SIZE;
    int m_nSequence = 0;
    int m_nConnectionState = 0;
    std::unique_ptr<OSAC::CFile> m_pLogFile;
    std::unique_ptr<CBlackBoxServiceMessage> m_poMessage;
    std::unique_ptr<CDiaryManager> m_poDiary;
    CStatisticFile m_oStatistics;
};
