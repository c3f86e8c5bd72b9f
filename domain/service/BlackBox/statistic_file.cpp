/*
 * Keeps named counters, time marks and accumulated durations in memory and mirrors them in an XML
 * tree that is written out whole. Configure has to come first, because it fills the lists in which
 * reading and updating look names up; ReadStatisticList then loads the stored values into them.
 * From then on HandleRecord passes a record to the matching update and rewrites the file. The
 * lists hold the current values and the tree receives them at a write, so an update called on its
 * own stays in memory until WriteStatisticList runs.
 */
#include "BlackBox/statistic_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BlackBox/black_box_files.h"
#include "osal/debug.h"

namespace {

constexpr int kNameCompare = 256;
constexpr const char* kProductFile = "/usr/data/product_data.dat";
constexpr const char* kRevisionDate = "2014/05/16 10:37:44";
// Identifies the source of this build.
constexpr const char* kRepository = "cleaner/main";
constexpr unsigned int kDaySeconds = 86400;

// A null name matches nothing, so a record without a name changes no statistic. Names are compared
// over at most kNameCompare characters.
bool SameName(const std::string& a, const char* b) {
    return b != nullptr && strncmp(a.c_str(), b, kNameCompare) == 0;
}

// The child of that name, added at the end when missing.
XMLNode FindOrAdd(XMLNode parent, const char* name) {
    // XMLNode is a handle to shared data, so a child changed through the returned copy is changed
    // in the caller's tree as well.
    XMLNode child = parent.getChildNode(name, 0);
    return child.isEmpty() ? parent.addChild(name, 0, -1) : child;
}

// Unsigned, base from the text ("0x" hexadecimal, "0" octal).
unsigned long ReadUnsigned(const char* text) {
    return text != nullptr ? strtoul(text, nullptr, 0) : 0;
}

// The format must consume exactly one long. The longest 64-bit value takes 20 characters with its
// sign, so "%ld" fits the buffer.
std::string Format(const char* format, long value) {
    char acText[32];
    snprintf(acText, sizeof(acText), format, value);
    return acText;
}

// Gives year/month/day/hour/minute/second and six digits of microseconds, such as
// "2014/05/16/10/37/44.500000".
std::string CalendarText(const OSAC::CTimeStamp& time) {
    DATEINFO_T stDate;
    memset(&stDate, 0, sizeof(stDate));
    time.GetDateInfo(&stDate);
    char acText[48];
    snprintf(acText, sizeof(acText), "%04d/%02d/%02d/%02d/%02d/%02d.%06ld", stDate.nYear, stDate.nMonth,
             stDate.nDay, stDate.nHour, stDate.nMinute, stDate.nSecond,
             static_cast<long>(time.m_nMicroSeconds));
    return acText;
}

// Gives days/hours/minutes/seconds instead of a date. For 90061 s the day count is 1 and nRest is
// 3661, which splits into 1 hour, 61 % 60 = 1 minute and 1 second: "1/01/01/01.000000".
std::string DurationText(const OSAC::CTimeStamp& total) {
    const unsigned int nRest = total.m_nSeconds % kDaySeconds;
    char acText[48];
    snprintf(acText, sizeof(acText), "%d/%02d/%02d/%02d.%06ld",
             static_cast<int>(total.m_nSeconds / kDaySeconds), nRest / 3600, nRest / 60 % 60, nRest % 60,
             static_cast<long>(total.m_nMicroSeconds));
    return acText;
}

// "Sec" and "uSec" are the values ReadTime takes back; "DateTime" repeats them as text for a
// reader and is ignored on loading. The caller supplies that text because marks and durations are
// formatted differently.
void SetTime(XMLNode node, const OSAC::CTimeStamp& time, const std::string& dateTime) {
    node.updateAttribute(Format("%ld", static_cast<long>(time.m_nSeconds)).c_str(), 0, "Sec");
    node.updateAttribute(Format("%ld", static_cast<long>(time.m_nMicroSeconds)).c_str(), 0, "uSec");
    node.updateAttribute(dateTime.c_str(), 0, "DateTime");
}

OSAC::CTimeStamp ReadTime(XMLNode section, const std::string& name) {
    XMLNode node = section.getChildNode(name.c_str(), 0);
    const char* pcSec = node.getAttribute("Sec", 0);
    const char* pcUsec = node.getAttribute("uSec", 0);
    // A missing element gives an empty node without attributes, so a statistic new to the file
    // starts at the default time. Both attributes are required; one alone counts as no time.
    if (pcSec == nullptr || pcUsec == nullptr)
        return OSAC::CTimeStamp();
    return OSAC::CTimeStamp(ReadUnsigned(pcSec), ReadUnsigned(pcUsec));
}

}  // namespace

void CStatisticFile::Configure(const ParameterLookup& parameter) {
    // Emptying the lists first keeps a second call from adding each name twice.
    ReleaseStatistic();
    char acKey[64];
    // Numbering starts at 1 and ends at the first gap: with STATISTIC_COUNT1, 2 and 4 set, the
    // fourth is not seen. The two loops below follow the same rule.
    for (int i = 1;; ++i) {
        snprintf(acKey, sizeof(acKey), "STATISTIC_COUNT%d", i);
        const char* pcName = parameter(acKey);
        if (pcName == nullptr)
            break;
        m_vecCounts.push_back({pcName, 0});
    }
    for (int i = 1;; ++i) {
        snprintf(acKey, sizeof(acKey), "STATISTIC_TIME%d", i);
        const char* pcName = parameter(acKey);
        if (pcName == nullptr)
            break;
        m_vecMarks.push_back({pcName, OSAC::CTimeStamp()});
    }
    for (int i = 1;; ++i) {
        snprintf(acKey, sizeof(acKey), "STATISTIC_CUMTIME%d", i);
        const char* pcName = parameter(acKey);
        if (pcName == nullptr)
            break;
        m_vecDurations.push_back({pcName, OSAC::CTimeStamp(), OSAC::CTimeStamp()});
    }
    const char* pcModel = parameter("MODELNO_PATH");
    m_strModelNoPath = pcModel != nullptr ? pcModel : "";
}

int CStatisticFile::ReadStatisticList(const char* path) {
    std::string text;
    int nResult = 0;
    // Zero differs from SOFTWARE_REVISION, so a missing or empty file, a parse error or a file
    // without VER_REVISION all lead to the write at the end.
    m_nRevision = 0;
    if (blackbox::ReadWholeFile(path, &text) && !text.empty()) {
        XMLResults stResults;
        memset(&stResults, 0, sizeof(stResults));
        XMLNode oRoot = XMLNode::parseString(text.c_str(), "BlackBox", &stResults);
        if (stResults.eError != eXMLErrorNone || oRoot.isEmpty()) {
            DEBG_Print(eDEBG_ERROR, "CBlackBoxService: XML Parser Error.\n");
            // With the lists empty, later records find no name to update, and the write below puts
            // only the sections and the "Etc" entries into the new file. m_oRoot is left as it
            // was, so nothing of the broken text gets into it.
            ReleaseStatistic();
            nResult = -1;
        } else {
            // The parsed tree is kept, not just its values, so elements that no list names are
            // still there at the next write.
            m_oRoot = oRoot;
            XMLNode counts = m_oRoot.getChildNode("StatisticCount", 0);
            for (Count& stCount : m_vecCounts) {
                const char* pcValue = counts.getChildNode(stCount.name.c_str(), 0).getAttribute("count", 0);
                stCount.nCount = pcValue != nullptr ? atoi(pcValue) : 0;
            }
            XMLNode marks = m_oRoot.getChildNode("StatisticTime", 0);
            for (Mark& stMark : m_vecMarks)
                stMark.oTime = ReadTime(marks, stMark.name);
            XMLNode durations = m_oRoot.getChildNode("StatisticCumulateTime", 0);
            for (Duration& stDuration : m_vecDurations) {
                stDuration.oTotal = ReadTime(durations, stDuration.name);
                // Start times are not stored in the file, so after loading a duration needs a new
                // "CTST" before it can grow.
                stDuration.oStart = OSAC::CTimeStamp();
            }
            XMLNode etc = m_oRoot.getChildNode("Etc", 0);
            for (int i = 0; i < etc.nChildNode(); ++i) {
                XMLNode child = etc.getChildNode(i);
                // Twelve characters cover the whole of "VER_REVISION" and tell it from
                // "VER_REV_DATE", which differs at the eighth. The first match ends the search.
                if (strncmp(child.getName(), "VER_REVISION", 12) == 0) {
                    const char* pcValue = child.getAttribute("value", 0);
                    m_nRevision = pcValue != nullptr ? atoi(pcValue) : 0;
                    break;
                }
            }
        }
    }
    // m_nRevision keeps the number found in the file even after this rewrite, so GetRevision tells
    // what the start met, not what is stored now.
    if (m_nRevision != SOFTWARE_REVISION)
        WriteStatisticList(path);
    return nResult;
}

void CStatisticFile::WriteEtc(XMLNode etc) {
    std::string product;
    XMLNode oProduct = FindOrAdd(etc, "PRODUCT_INFO");
    // "No File" is stored when the read fails and yields no text. Text of 1 to 255 bytes is stored
    // as it is; an empty or longer one leaves the present attribute alone.
    if (!blackbox::ReadWholeFile(kProductFile, &product) && product.empty())
        oProduct.updateAttribute("No File", 0, "value");
    else if (!product.empty() && product.size() < 256)
        oProduct.updateAttribute(product.c_str(), 0, "value");
    // Storing this program's revision is what lets the next start skip the rewrite.
    FindOrAdd(etc, "VER_REVISION").updateAttribute(Format("%ld", SOFTWARE_REVISION).c_str(), 0, "value");
    FindOrAdd(etc, "VER_REV_DATE").updateAttribute(kRevisionDate, 0, "value");
    FindOrAdd(etc, "VER_REPOSITORY").updateAttribute(kRepository, 0, "value");

    int anVersion[3] = {0, 0, 0};
    std::string model;
    // An empty path skips the read and the write alike. When the read fails, an empty file is put
    // in place and the three numbers stay 0.
    if (!m_strModelNoPath.empty() && !blackbox::ReadWholeFile(m_strModelNoPath, &model))
        blackbox::WriteWholeFile(m_strModelNoPath, "");
    if (model.size() > 256)
        model.resize(256);
    // The numbers are taken in order: "3 7 42" gives bootloader 3, main software 7 and model 42.
    // Parsing stops at the first part that is not a number, and the rest keep their 0.
    sscanf(model.c_str(), "%d %d %d", &anVersion[0], &anVersion[1], &anVersion[2]);
    const char* const apcNames[3] = {"VER_BOOTLOADER", "VER_MAINSW", "MODEL_NO"};
    for (int i = 0; i < 3; ++i) {
        XMLNode oVersion = FindOrAdd(etc, apcNames[i]);
        // Zero means that no number was given; the element then exists but keeps the value it had
        // in the loaded file, if any.
        if (anVersion[i] != 0)
            oVersion.updateAttribute(Format("%ld", anVersion[i]).c_str(), 0, "value");
    }
}

int CStatisticFile::WriteStatisticList(const char* path) {
    // Without a loaded tree a new one is started; otherwise the existing one is updated in place.
    // Adding the four sections before their entries fixes their order in a new file.
    if (m_oRoot.isEmpty())
        m_oRoot = XMLNode::createXMLTopNode("BlackBox", 0);
    XMLNode counts = FindOrAdd(m_oRoot, "StatisticCount");
    XMLNode marks = FindOrAdd(m_oRoot, "StatisticTime");
    XMLNode durations = FindOrAdd(m_oRoot, "StatisticCumulateTime");
    WriteEtc(FindOrAdd(m_oRoot, "Etc"));
    for (const Count& stCount : m_vecCounts)
        FindOrAdd(counts, stCount.name.c_str())
            .updateAttribute(Format("%ld", stCount.nCount).c_str(), 0, "count");
    for (const Mark& stMark : m_vecMarks)
        SetTime(FindOrAdd(marks, stMark.name.c_str()), stMark.oTime, CalendarText(stMark.oTime));
    for (const Duration& stDuration : m_vecDurations)
        SetTime(FindOrAdd(durations, stDuration.name.c_str()), stDuration.oTotal,
                DurationText(stDuration.oTotal));

    int nSize = 0;
    char* pcText = m_oRoot.createXMLString(1, &nSize);
    const bool bWritten = pcText != nullptr && blackbox::WriteWholeFile(path, std::string(pcText, nSize));
    // The XML library allocated the text, so it is freed here on success and failure alike; the
    // write above worked on its own std::string copy.
    freeXMLString(pcText);
    if (!bWritten) {
        DEBG_Print(eDEBG_ERROR, "BlackBoxService : Cannot Open Black Box Statistic File for Writing(%s)\n",
                   path);
        return -1;
    }
    return 0;
}

// Adds to the stored count, so a negative increment lowers it. A name that was not configured
// changes nothing and creates no entry.
void CStatisticFile::UpdateCountStatistic(const char* name, int increment) {
    for (Count& stCount : m_vecCounts)
        if (SameName(stCount.name, name))
            stCount.nCount += increment;
}

void CStatisticFile::UpdateTimeStatistic(const char* name, const OSAC::CTimeStamp& time) {
    for (Mark& stMark : m_vecMarks)
        if (SameName(stMark.name, name))
            stMark.oTime = time;
}

// A second start replaces the first, and the time between them is not counted.
void CStatisticFile::SetStartCumTimeStatistic(const char* name, const OSAC::CTimeStamp& time) {
    for (Duration& stDuration : m_vecDurations)
        if (SameName(stDuration.name, name))
            stDuration.oStart = time;
}

// Each span is counted once: the start moves to the time just counted, so a second "CMTM"
// without a new "CTST" adds only what passed since the first.
void CStatisticFile::UpdateCumTimeStatistic(const char* name, const OSAC::CTimeStamp& time) {
    for (Duration& stDuration : m_vecDurations) {
        if (!SameName(stDuration.name, name))
            continue;
        // The default time stands for "not started", so a start given as exactly that time is
        // treated as missing too.
        if (stDuration.oStart == OSAC::CTimeStamp()) {
            DEBG_Print(eDEBG_ERROR, "BlackBoxService: Shoud Write Start Time for Time Cummlation!!\n");
            return;
        }
        // An end at or before the start adds nothing, which keeps the total from shrinking when
        // the clock goes back; the start still moves to that time.
        if (time > stDuration.oStart)
            stDuration.oTotal = stDuration.oTotal + (time - stDuration.oStart);
        stDuration.oStart = time;
    }
}

void CStatisticFile::HandleRecord(const char* tag, const char* name, int increment,
                                  const OSAC::CTimeStamp& time, const char* path) {
    // Just the first four characters of the tag decide. "SCNT" uses the increment and ignores the
    // time; the other three do the reverse.
    if (strncmp(tag, "SCNT", 4) == 0)
        UpdateCountStatistic(name, increment);
    else if (strncmp(tag, "TIME", 4) == 0)
        UpdateTimeStatistic(name, time);
    else if (strncmp(tag, "CTST", 4) == 0)
        SetStartCumTimeStatistic(name, time);
    else if (strncmp(tag, "CMTM", 4) == 0)
        UpdateCumTimeStatistic(name, time);
    else
        DEBG_Print(eDEBG_ERROR, "BlackBoxService : Unknown Type of Statistic\n");
    // The write follows an unknown tag or name as well, then with unchanged values.
    WriteStatisticList(path);
}

// Resets the values but keeps the names, and leaves the file alone until the next write. oStart is
// kept, so a running span is still counted from its old start.
void CStatisticFile::ClearStatistic() {
    for (Count& stCount : m_vecCounts)
        stCount.nCount = 0;
    for (Mark& stMark : m_vecMarks)
        stMark.oTime = OSAC::CTimeStamp();
    for (Duration& stDuration : m_vecDurations)
        stDuration.oTotal = OSAC::CTimeStamp();
}

// Drops names and values together. The tree, the model path and the revision remain, so a later
// write still produces a file.
void CStatisticFile::ReleaseStatistic() {
    m_vecCounts.clear();
    m_vecMarks.clear();
    m_vecDurations.clear();
}
