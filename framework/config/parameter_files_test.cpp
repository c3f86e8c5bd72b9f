/*
 * Checks how parameter files are found, read, combined and reported, from the service table down
 * to the single text. The fixture writes a set of files under the robot root and points the
 * process-wide folder at them; Read then runs the whole path through ParameterForService. The
 * plain tests after the fixture call the small helpers directly. Folder and files outlive a single
 * test, so the fixture sets them up anew before each of its tests.
 */
#include "config/parameter_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/config_test_support.h"
#include "config/parameter_list.h"
#include "osal/debug.h"

namespace {

// Wraps parameter elements in the QVRP and parameterTable elements that ParameterForStream looks
// for.
std::string ParameterFile(const std::string& parameters) {
    return "<?xml version=\"1.0\"?>\n<QVRP>\n<parameterTable>\n" + parameters +
           "</parameterTable>\n</QVRP>\n";
}

// The port map's service table as far as parameters are concerned.
const char* const kServiceTable = R"(<QVRP><serviceTable>
  <service name="/time" class="CTimeService" node="/A" id="11">
    <parameterFile file="time.xml"/>
    <parameterFile file="missing.xml"/>
    <parameterFile/>
    <parameterFile file="extra.xml"/>
  </service>
  <service name="/time" class="CTimeService" id="12"><parameterFile file="ignored.xml"/></service>
  <service name="/Bare" class="CBare" id="13"/>
  <parameterFile name="/time" file="table.xml"/>
  <parameterFile name="/Other" file="ignored.xml"/>
</serviceTable></QVRP>)";

// The files give the same names different values on purpose, so the value that a lookup returns
// tells which file was read last.
class ParameterFilesTest : public testing::Test {
protected:
    // Runs before each fixture test and rewrites the files, which undoes a broken extra.xml or an
    // emptied general.xml left by another test. missing.xml is deliberately not written here.
    void SetUp() override {
        SetServiceIncludePath("/usr/rcfg");
        WriteRobotFile("/usr/rcfg/time.xml", ParameterFile(R"(<parameter name="frequence" value="5"/>
            <parameter name="twice" value="first"/><parameter name="twice" value="second"/>
            <parameter name="order" value="time.xml"/><parameter name="Case" value="upper"/>)"));
        WriteRobotFile("/usr/rcfg/extra.xml",
                       ParameterFile(R"(<parameter name="order" value="extra.xml"/>)"));
        WriteRobotFile(
            "/usr/rcfg/table.xml",
            ParameterFile(
                R"(<parameter name="order" value="table.xml"/><parameter name="table" value="1"/>)"));
        WriteRobotFile("/usr/rcfg/ignored.xml", ParameterFile(R"(<parameter name="ignored" value="1"/>)"));
        WriteRobotFile("/usr/rcfg/general.xml", ParameterFile(R"(<parameter name="frequence" value="20"/>)"));
    }

    // ParameterForService hands over a new list, which the unique_ptr deletes at the end of the
    // test.
    std::unique_ptr<CParameterList> Read(const char* service) {
        return std::unique_ptr<CParameterList>(ParameterForService(ParseQvrp(kServiceTable), service));
    }
};

TEST_F(ParameterFilesTest, LaterFilesAndGeneralOverrideEarlierValues) {
    const auto list = Read("/time");
    struct Case {
        const char* name;
        const char* value;  // null: absent
    } const cases[] = {
        {"frequence", "20"},     // general.xml is read last
        {"twice", "second"},     // the later of two in one file
        {"order", "table.xml"},  // own files in order, then the table's files for the service
        {"table", "1"},         {"Case", "upper"}, {"case", nullptr},  // exact letter case
        {"ignored", nullptr},  // later elements of the same name and other services' files
    };
    for (const Case& c : cases) {
        const char* value = list->GetValue(c.name);
        if (c.value == nullptr) {
            EXPECT_EQ(value, nullptr) << c.name;
        } else {
            ASSERT_NE(value, nullptr) << c.name;
            EXPECT_STREQ(value, c.value) << c.name;
        }
    }
}

// "/Bare" has no file of its own and no entry at table level, so the single pair comes from
// general.xml.
TEST_F(ParameterFilesTest, ServiceWithoutFilesStillGetsGeneral) {
    const auto list = Read("/Bare");
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(list->GetValue("frequence"), "20");
}

TEST_F(ParameterFilesTest, MissingAndEmptyFilesAreSilent) {
    WriteRobotFile("/usr/rcfg/general.xml", "");
    std::unique_ptr<CParameterList> list;
    // Captured at info level so that a warning about missing.xml or the emptied general.xml would
    // show up in the output.
    const std::string output = CaptureOutput(eDEBG_INFO, [&] { list = Read("/time"); });
    EXPECT_EQ(output, "");
    // Five pairs from time.xml, one from extra.xml and two from table.xml make 8. GetCount counts
    // pairs, not names, so both "twice" entries and all three "order" entries are included.
    EXPECT_EQ(list->GetCount(), 8);
    // With general.xml empty, nothing overrides the 5 from time.xml.
    EXPECT_STREQ(list->GetValue("frequence"), "5");
    EXPECT_EQ(Read("/Bare")->GetCount(), 0);
}

TEST_F(ParameterFilesTest, OnlyGeneralFile) {
    // The files of the table do not exist in this folder, so they are skipped and general.xml
    // alone supplies the one pair.
    SetServiceIncludePath("/usr/only");
    WriteRobotFile("/usr/only/general.xml",
                   ParameterFile(R"(<parameter name="HARVEST_PERIOD" value="100"/>)"));
    const auto list = Read("/time");
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_STREQ(list->GetValue("HARVEST_PERIOD"), "100");
}

TEST_F(ParameterFilesTest, BrokenFilesAddNothing) {
    // In turn: no element at all, a QVRP without parameterTable, and a table under the wrong root
    // element.
    const char* const texts[] = {
        "not xml at all &",
        "<QVRP><other><parameter name=\"a\" value=\"1\"/></other></QVRP>",
        "<OTHER><parameterTable><parameter name=\"a\" value=\"1\"/></parameterTable></OTHER>",
    };
    for (const char* text : texts) {
        CParameterList list;
        std::string error;
        EXPECT_FALSE(ParameterForStream(&list, text, &error)) << text;
        EXPECT_NE(error, "") << text;
        EXPECT_EQ(list.GetCount(), 0) << text;
    }
    CParameterList list;
    // Starts with old text to prove that a successful call clears the reason.
    std::string error = "stale";
    EXPECT_TRUE(
        ParameterForStream(&list, ParameterFile(R"(<parameter name="a" value="1"/>)").c_str(), &error));
    EXPECT_EQ(error, "");
}

// A parameter file that does not parse was dropped without a word and the built-in values took
// over: an event service waiting for ever in its initialisation, a motion service "working"
// without moving. It is named once at error level, with the reason, and the list says so.
TEST_F(ParameterFilesTest, FileThatDoesNotParseIsReportedOnceAndMarksTheList) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    } const cases[] = {
        {"garbage", "Motion = fast\n", "Error: First Tag not found (<QVRP>)"},
        {"zeros", std::string(4096, '\0'), "a zero byte at offset 0 of 4096"},
        {"cut short", "<QVRP>\n<parameterTable>\n<parameter name=\"a\" value=\"1\"/>",
         "Warning: Unmatched end tag at line 3"},
        {"no table", "<QVRP><parameter name=\"a\" value=\"1\"/></QVRP>", "no <parameterTable> in <QVRP>"},
    };
    // The rows reuse one path, but each gives a different reason. Reports are remembered by path
    // and reason together, so every row still prints its own line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRobotFile("/usr/rcfg/extra.xml", c.text);
        std::unique_ptr<CParameterList> list;
        const std::string output = CaptureOutput(eDEBG_ERROR, [&] {
            list = Read("/time");
            Read("/time");  // the same file again: not a second line
        });
        const std::string line = "ParameterForService: parameter file /usr/rcfg/extra.xml does not parse: ";
        // Position 0 means that the report is the first thing printed; the search from position 1
        // below would find a second report.
        EXPECT_EQ(output.find(line + c.reason), 0u) << output;
        EXPECT_EQ(output.find(line, 1), std::string::npos) << output;
        ASSERT_NE(list->GetUnreadableFile(), nullptr);
        EXPECT_STREQ(list->GetUnreadableFile(), "/usr/rcfg/extra.xml");
        // The other files are still read.
        EXPECT_STREQ(list->GetValue("table"), "1");
        // "/Bare" does not name extra.xml, so its list stays unmarked although the broken file is
        // still there.
        EXPECT_EQ(Read("/Bare")->GetUnreadableFile(), nullptr);
    }
}

// The first parameter lacks a value and the second a name. Each is reported by the list itself,
// and the complete pair after them is still added.
TEST_F(ParameterFilesTest, IncompleteParameterIsReportedAndSkipped) {
    CParameterList list;
    const std::string output = CaptureOutput(eDEBG_ERROR, [&] {
        ParameterForStream(&list, R"(<QVRP><parameterTable><parameter name="a"/><parameter value="1"/>
                                     <parameter name="b" value="2"/></parameterTable></QVRP>)");
    });
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.GetValue("b"), "2");
    EXPECT_NE(output.find("DEBG_Assert(pszValue):CParameterPair, "), std::string::npos) << output;
    EXPECT_NE(output.find("DEBG_Assert(pszParameter):CParameterPair, "), std::string::npos) << output;
}

TEST(ServiceIncludePath, EndsWithOneSlash) {
    struct Case {
        const char* folder;
        const char* stored;
    } const cases[] = {
        {"/usr/rcfg", "/usr/rcfg/"},   {"/usr/rcfg/", "/usr/rcfg/"},
        {"/usr/rcfg\\", "/usr/rcfg/"}, {"", "/usr/rcfg/"},  // an empty or null folder changes nothing
        {nullptr, "/usr/rcfg/"},       {"cfg", "cfg/"},
    };
    // The rows depend on their order: the empty and the null folder expect the path that the rows
    // before them stored.
    for (const Case& c : cases) {
        SetServiceIncludePath(c.folder);
        EXPECT_STREQ(GetServiceIncludePath(), c.stored) << (c.folder != nullptr ? c.folder : "(null)");
    }
}

TEST(ConfigStream, ReadsWholeFileBelowTheBufferSize) {
    WriteRobotFile("/usr/rcfg/stream.txt", "12345");
    EXPECT_EQ(GetFileSize("/usr/rcfg/stream.txt"), 5);
    EXPECT_EQ(GetFileSize("/usr/rcfg/none.txt"), 0);

    // Filled with x and a final zero, so the comparison with "12345" below also proves that the
    // read terminated the text at index 5.
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(ConfigStreamForService(buffer, 5, "/usr/rcfg/stream.txt"), 0);  // no room for the zero
    EXPECT_EQ(ConfigStreamForService(buffer, 6, "/usr/rcfg/stream.txt"), 5);
    EXPECT_STREQ(buffer, "12345");
    EXPECT_EQ(ConfigStreamForService(buffer, 8, "/usr/rcfg/none.txt"), 0);
}

TEST(FindCharacter, FirstLetterOrSlash) {
    char mixed[] = " \t12/usr";
    char letter[] = "  9x";
    char none[] = " 12 ";
    char empty[] = "";
    // Blank, tab, 1 and 2 take indexes 0 to 3, so the slash is found at 4; digits do not count as
    // letters.
    EXPECT_EQ(findCharacter(mixed), mixed + 4);
    EXPECT_EQ(findCharacter(letter), letter + 3);
    EXPECT_EQ(findCharacter(none), nullptr);
    EXPECT_EQ(findCharacter(empty), nullptr);
    EXPECT_EQ(findCharacter(nullptr), nullptr);
}

}  // namespace
