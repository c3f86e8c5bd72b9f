// The statistics file: what a first start writes, each kind of record, the duration that is
// counted once, the calendar texts and the revision check.
#include "BlackBox/statistic_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "BlackBox/black_box_test_support.h"

namespace {

using namespace blackbox_test;

const char kFolder[] = "/usr/data/stat/";
// The model path in SetUp and the first test spells this folder out again, so a change here has to
// be made there too.
const std::string kPath = std::string(kFolder) + "statistic.xml";

class StatisticFile : public ::testing::Test {
protected:
    void SetUp() override {
        Fresh(kFolder);
        // One statistic of each kind is enough: the missing number 2 ends each of Configure's
        // loops.
        m_mapParameters = {{"STATISTIC_COUNT1", "Clean"},
                           {"STATISTIC_TIME1", "LastClean"},
                           {"STATISTIC_CUMTIME1", "CleanTime"},
                           {"MODELNO_PATH", "/usr/data/stat/model.txt"}};
    }
    // The lookup returns pointers into m_mapParameters, which stay valid while the fixture lives
    // and its entries are not changed. Null for an unknown name is what stops the numbered search.
    void Configure(CStatisticFile* file) {
        file->Configure([this](const char* name) -> const char* {
            auto it = m_mapParameters.find(name);
            return it != m_mapParameters.end() ? it->second.c_str() : nullptr;
        });
    }
    std::map<std::string, std::string> m_mapParameters;
};

// The attribute text of the element <name ... attribute="..."> in the file.
std::string Attribute(const std::string& xml, const std::string& element, const std::string& attribute) {
    XMLNode root = XMLNode::parseString(xml.c_str(), "BlackBox");
    // The sections are searched in this order and the first element with the attribute wins, so
    // test names must differ between sections. "(none)" tells a missing attribute from an empty
    // one.
    for (const char* section : {"StatisticCount", "StatisticTime", "StatisticCumulateTime", "Etc"}) {
        const char* pcValue =
            root.getChildNode(section).getChildNode(element.c_str()).getAttribute(attribute.c_str());
        if (pcValue != nullptr)
            return pcValue;
    }
    return "(none)";
}

// With no statistics file to read, the revision stays 0, and that alone makes ReadStatisticList
// write one; the test never calls WriteStatisticList itself.
TEST_F(StatisticFile, AFirstStartWritesEveryStatisticAndTheProductInformation) {
    Write("/usr/data/stat/model.txt", "3 7 42");
    CStatisticFile oFile;
    Configure(&oFile);
    EXPECT_EQ(0, oFile.ReadStatisticList(kPath.c_str()));
    const std::string xml = Read(kPath);
    ASSERT_EQ(0u, xml.find("<BlackBox>")) << xml;
    EXPECT_LT(xml.find("<StatisticCount>"), xml.find("<StatisticTime>"));
    EXPECT_LT(xml.find("<StatisticTime>"), xml.find("<StatisticCumulateTime>"));
    EXPECT_LT(xml.find("<StatisticCumulateTime>"), xml.find("<Etc>"));
    EXPECT_EQ("0", Attribute(xml, "Clean", "count"));
    // The same zero time stamp reads as the epoch's date for a mark and as no elapsed time for a
    // duration.
    EXPECT_EQ("1970/01/01/00/00/00.000000", Attribute(xml, "LastClean", "DateTime"));
    EXPECT_EQ("0/00/00/00.000000", Attribute(xml, "CleanTime", "DateTime"));
    // This holds as long as there is no product file at the fixed path outside the test's folder.
    EXPECT_EQ("No File", Attribute(xml, "PRODUCT_INFO", "value"));
    EXPECT_EQ("11128", Attribute(xml, "VER_REVISION", "value"));
    EXPECT_EQ("2014/05/16 10:37:44", Attribute(xml, "VER_REV_DATE", "value"));
    EXPECT_EQ("3", Attribute(xml, "VER_BOOTLOADER", "value"));
    EXPECT_EQ("7", Attribute(xml, "VER_MAINSW", "value"));
    EXPECT_EQ("42", Attribute(xml, "MODEL_NO", "value"));
}

// The first object records and goes out of scope; the second reads the same file as a restarted
// service would. What passes between them therefore comes from the file.
TEST_F(StatisticFile, RecordsUpdateTheirStatisticAndSurviveARestart) {
    const OSAC::CTimeStamp oMay16(1400236664, 500000);  // 2014-05-16 10:37:44.5 UTC
    {
        CStatisticFile oFile;
        Configure(&oFile);
        oFile.ReadStatisticList(kPath.c_str());
        oFile.HandleRecord("SCNT", "Clean", 1, oMay16, kPath.c_str());
        oFile.HandleRecord("SCNT", "Clean", 2, oMay16, kPath.c_str());
        oFile.HandleRecord("TIME", "LastClean", 0, oMay16, kPath.c_str());
        // One day, one hour, one minute and 1.25 seconds.
        oFile.HandleRecord("CTST", "CleanTime", 0, OSAC::CTimeStamp(1000, 0), kPath.c_str());
        // 90061 is 86400 + 3600 + 60 + 1, so each field of the duration text has to show 1, and a
        // mistake in any one division would be seen.
        oFile.HandleRecord("CMTM", "CleanTime", 0, OSAC::CTimeStamp(1000 + 90061, 250000), kPath.c_str());
        // An unconfigured name must neither fail nor leave an element behind; the search for
        // "Unknown" below checks the whole text.
        oFile.HandleRecord("SCNT", "Unknown", 5, oMay16, kPath.c_str());
    }
    std::string xml = Read(kPath);
    EXPECT_EQ("3", Attribute(xml, "Clean", "count"));
    EXPECT_EQ("1400236664", Attribute(xml, "LastClean", "Sec"));
    EXPECT_EQ("500000", Attribute(xml, "LastClean", "uSec"));
    EXPECT_EQ("2014/05/16/10/37/44.500000", Attribute(xml, "LastClean", "DateTime"));
    EXPECT_EQ("1/01/01/01.250000", Attribute(xml, "CleanTime", "DateTime"));
    EXPECT_EQ(std::string::npos, xml.find("Unknown"));

    CStatisticFile oAgain;
    Configure(&oAgain);
    oAgain.ReadStatisticList(kPath.c_str());
    // The count of 3 from the file goes on to 4, which shows that loading fills the list and does
    // not restart it at 0.
    oAgain.HandleRecord("SCNT", "Clean", 1, oMay16, kPath.c_str());
    // The start time does not survive: a duration without a new start adds nothing.
    oAgain.HandleRecord("CMTM", "CleanTime", 0, OSAC::CTimeStamp(200000, 0), kPath.c_str());
    xml = Read(kPath);
    EXPECT_EQ("4", Attribute(xml, "Clean", "count"));
    EXPECT_EQ("1/01/01/01.250000", Attribute(xml, "CleanTime", "DateTime"));

    // Clearing touches memory alone, so the explicit write is needed before the file can show
    // zeros.
    oAgain.ClearStatistic();
    oAgain.WriteStatisticList(kPath.c_str());
    xml = Read(kPath);
    EXPECT_EQ("0", Attribute(xml, "Clean", "count"));
    EXPECT_EQ("0", Attribute(xml, "LastClean", "Sec"));
    EXPECT_EQ("0", Attribute(xml, "CleanTime", "Sec"));
}

// The start is at 100 s and the first end at 160.5 s, which gives 60 s and 500000 us.
TEST_F(StatisticFile, ASpanIsCountedOnceWhateverTheNumberOfEnds) {
    CStatisticFile oFile;
    Configure(&oFile);
    oFile.ReadStatisticList(kPath.c_str());
    oFile.HandleRecord("CTST", "CleanTime", 0, OSAC::CTimeStamp(100, 0), kPath.c_str());
    oFile.HandleRecord("CMTM", "CleanTime", 0, OSAC::CTimeStamp(160, 500000), kPath.c_str());
    EXPECT_EQ("60", Attribute(Read(kPath), "CleanTime", "Sec"));
    EXPECT_EQ("500000", Attribute(Read(kPath), "CleanTime", "uSec"));
    // The second end adds only what passed since the first: 9.5 s, never the 70 s since the start.
    oFile.HandleRecord("CMTM", "CleanTime", 0, OSAC::CTimeStamp(170, 0), kPath.c_str());
    // 60.5 s and 9.5 s make exactly 70 s, so this also checks that the two half seconds carry into
    // "Sec" and leave "uSec" at 0.
    EXPECT_EQ("70", Attribute(Read(kPath), "CleanTime", "Sec"));
    EXPECT_EQ("0", Attribute(Read(kPath), "CleanTime", "uSec"));
}

// The matching revision must leave the file byte for byte as it was; the older one must cause a
// write during the read.
TEST_F(StatisticFile, TheRevisionDecidesWhetherTheFileIsRewrittenAtStart) {
    struct Case {
        const char* pcRevision;
        bool bRewritten;
    };
    for (const Case& c : {Case{"11128", false}, Case{"11000", true}}) {
        // The text lacks sections and entries that a write would add, so any rewrite shows up as a
        // difference from it.
        const std::string original =
            std::string("<BlackBox><StatisticCount><Clean count=\"9\"/></StatisticCount><Etc>") +
            "<VER_REVISION value=\"" + c.pcRevision + "\"/></Etc></BlackBox>";
        Write(kPath, original);
        CStatisticFile oFile;
        Configure(&oFile);
        EXPECT_EQ(0, oFile.ReadStatisticList(kPath.c_str()));
        EXPECT_EQ(c.bRewritten, Read(kPath) != original) << c.pcRevision;
        // Written in both cases, so the count of 9 proves that the values were loaded even where
        // the file was left alone at start.
        oFile.WriteStatisticList(kPath.c_str());
        EXPECT_EQ("9", Attribute(Read(kPath), "Clean", "count"));
    }
}

TEST_F(StatisticFile, AnUnreadableFileIsReplacedAndTheStatisticsAreOffForTheRun) {
    // The "Clean" and "StatisticCount" elements are left open and the last tag is cut short, which
    // makes the parser report an error.
    Write(kPath, "<BlackBox><StatisticCount><Clean count=\"9\"></BlackBox");
    CStatisticFile oFile;
    Configure(&oFile);
    EXPECT_EQ(-1, oFile.ReadStatisticList(kPath.c_str()));
    // The parse error emptied the lists, so this record finds no counter and yet rewrites the
    // file. The new file lacks "Clean" but carries the current revision, so the next start can
    // read it normally.
    oFile.HandleRecord("SCNT", "Clean", 1, OSAC::CTimeStamp(), kPath.c_str());
    const std::string xml = Read(kPath);
    EXPECT_EQ("(none)", Attribute(xml, "Clean", "count")) << xml;
    EXPECT_EQ("11128", Attribute(xml, "VER_REVISION", "value"));
}

}  // namespace
