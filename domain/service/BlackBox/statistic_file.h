#pragma once
// The black box's statistics: counters, time marks and accumulated durations named by the
// service's parameters, kept in memory and in one XML file (root "BlackBox") that also carries
// the product and version information of the robot.
#include <functional>
#include <string>
#include <vector>

#include "osac/time_stamp.h"
#include "xml/xml_node.h"

class CStatisticFile {
public:
    static constexpr int SOFTWARE_REVISION = 11128;

    // `parameter` gives a parameter's value or null (the service's parameter lookup).
    using ParameterLookup = std::function<const char*(const char*)>;

    CStatisticFile() = default;
    ~CStatisticFile() = default;
    CStatisticFile(const CStatisticFile&) = delete;
    CStatisticFile& operator=(const CStatisticFile&) = delete;

    // Builds the three lists from the "STATISTIC_COUNT", "STATISTIC_TIME" and
    // "STATISTIC_CUMTIME" parameters and remembers "MODELNO_PATH".
    void Configure(const ParameterLookup& parameter);
    // Reads the file (when it exists and is not empty) into the tree and the lists; 0, or -1 after
    // a parse error (the lists then stay empty for the run). Rewrites the file at once when the
    // revision found there is not this program's.
    int ReadStatisticList(const char* path);
    // 0, or -1 when the file cannot be opened for writing.
    int WriteStatisticList(const char* path);
    // One statistic record ("SCNT", "TIME", "CTST", "CMTM"); the file is written after it.
    void HandleRecord(const char* tag, const char* name, int increment, const OSAC::CTimeStamp& time,
                      const char* path);
    void ClearStatistic();
    void ReleaseStatistic();

    int GetRevision() const { return m_nRevision; }

    void UpdateCountStatistic(const char* name, int increment);
    void UpdateTimeStatistic(const char* name, const OSAC::CTimeStamp& time);
    void SetStartCumTimeStatistic(const char* name, const OSAC::CTimeStamp& time);
    void UpdateCumTimeStatistic(const char* name, const OSAC::CTimeStamp& time);

private:
    struct Count {
        std::string name;
        int nCount;
    };
    struct Mark {
        std::string name;
        OSAC::CTimeStamp oTime;
    };
    struct Duration {
        std::string name;
        OSAC::CTimeStamp oStart;
        OSAC::CTimeStamp oTotal;
    };

    void WriteEtc(XMLNode etc);

    std::vector<Count> m_vecCounts;
    std::vector<Mark> m_vecMarks;
    std::vector<Duration> m_vecDurations;
    std::string m_strModelNoPath;
    int m_nRevision = 0;
    XMLNode m_oRoot;
};
