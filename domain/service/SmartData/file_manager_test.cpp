// File transfer without a link: the run-length code, received packets in the download folder,
// the MD5 check against the companion line that names the file, the installation of a passed
// file with the update key's signature, and what is refused (foreign names, unchecked replacements,
// unsigned or wrongly signed programs, oversized or broken uploads).
#include "SmartData/file_manager.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SmartData/md5_manager.h"
#include "SmartData/rle_coder.h"
#include "support/update_key.h"

namespace {

namespace fs = std::filesystem;

const char kDownload[] = "/usr/data/download/";
const char kSend[] = "/usr/data/blackbox/";
const char kInstalled[] = "/usr/rbin/update.axf";

std::string Host(const std::string& robotPath) {
    return std::string(std::getenv("CLEANER_ROOT")) + robotPath;
}

std::string Read(const std::string& robotPath) {
    std::ifstream in(Host(robotPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Digests of the test programs, as md5sum gives them.
const char kMd5Of5000P[] = "ff1ac21eba9718553977a81df3540928";
const char kMd5Of5000PAndX[] = "ce865dcb251830a9e4d4bc4e2c282638";
const char kMd5OfB[] = "9d5ed678fe57bcca610140957afab571";

// The companion line of a file, as md5sum writes it.
std::string Md5Line(const std::string& data, const char* name = "usr/data/update.axf") {
    return test_support::Md5SumLine(data, name, Host("/md5.in"));
}

unsigned int ModeOf(const std::string& robotPath) {
    struct stat status;
    return stat(Host(robotPath).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The frames of a file as the phone sends it: bodies of at most `body` bytes, the name first.
std::vector<std::vector<char>> Frames(int type, const std::string& name, const std::string& data,
                                      unsigned int body = 4084) {
    const std::string total = name + data;
    const unsigned int nCount = static_cast<unsigned int>(total.size()) / body + 1;
    std::vector<std::vector<char>> frames;
    for (unsigned int i = 0; i < nCount; ++i) {
        const std::string part = total.substr(std::min<size_t>(total.size(), i * body), body);
        CommunicationPacketHeader stHeader = {13,
                                              static_cast<uint8_t>(type),
                                              0,
                                              static_cast<uint8_t>(name.size()),
                                              static_cast<uint16_t>(i),
                                              static_cast<uint16_t>(nCount),
                                              static_cast<uint16_t>(part.size()),
                                              0};
        std::vector<char> frame(sizeof(stHeader) + part.size() + 1, '\0');
        memcpy(frame.data(), &stHeader, sizeof(stHeader));
        memcpy(frame.data() + sizeof(stHeader), part.data(), part.size());
        frames.push_back(frame);
    }
    return frames;
}

class FileManager : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(Host("/usr"));
        fs::create_directories(Host(kDownload));
        fs::create_directories(Host(kSend));
        m_oKey.InstallUnder(std::getenv("CLEANER_ROOT"));
    }
    // The result of the last frame of the file.
    int Receive(int type, const std::string& name, const std::string& data, unsigned int body = 4084) {
        int nResult = -2;
        for (const std::vector<char>& frame : Frames(type, name, data, body))
            nResult = m_oManager.ProcessReceivedData(frame.data());
        return nResult;
    }
    std::vector<std::string> DownloadFolder() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host(kDownload)))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::CUpdateKey m_oKey;
    CFileManager m_oManager{nullptr, kSend, kDownload, 100000};
};

TEST(RunLengthCode, RunsBecomePairsOfAtMost255) {
    struct Case {
        std::string input;
        std::string code;
    };
    const Case cases[] = {
        {"\x41\x41\x41\x42", "\x41\x03\x42\x01"},
        {std::string(300, '\0'), std::string("\x00\xFF\x00\x2D", 4)},
        {std::string(600, 'v'), "v\xFFv\xFFvZ"},
        {std::string(1000, 'q'), "q\xFFq\xFFq\xFFq\xEB"},
        {"z", "z\x01"},
    };
    for (const Case& c : cases) {
        std::vector<char> code(2 * c.input.size());
        const int nLength =
            CRLECoder::EncodeRLE(code.data(), c.input.data(), static_cast<unsigned int>(c.input.size()));
        EXPECT_EQ(c.code, std::string(code.data(), static_cast<size_t>(nLength)));
        std::vector<char> back(c.input.size());
        ASSERT_EQ(static_cast<int>(c.input.size()), CRLECoder::DecodeRLE(back.data(), code.data(), nLength));
        EXPECT_EQ(c.input, std::string(back.data(), back.size()));
    }
}

TEST_F(FileManager, ASignedUpdateThatMatchesItsCompanionIsInstalledOnce) {
    const std::string program = m_oKey.Sign(std::string(9000, 'P'));
    EXPECT_EQ(0, Receive(5, "update.md5", Md5Line(program)));
    ASSERT_EQ(3u, Frames(2, "update.axf", program).size());
    EXPECT_EQ(99, Receive(2, "update.axf", program));
    EXPECT_EQ(program, Read(kInstalled));
    EXPECT_EQ(0755u, ModeOf(kInstalled));
    EXPECT_EQ(program, Read("/usr/data/download/update.axf"));
    EXPECT_EQ("update.axf: OK\n", Read("/usr/data/md5check.txt"));
    EXPECT_EQ((std::vector<std::string>{"update.axf", "update.md5"}), DownloadFolder());
}

TEST_F(FileManager, AFileThatDoesNotMatchIsNeverInstalled) {
    const std::string program(5000, 'P');
    struct Case {
        const char* pcWhat;
        std::string companion;  // empty: none uploaded
    };
    const Case cases[] = {
        {"corrupted", std::string(kMd5Of5000PAndX) + "  update.axf\n"},
        {"no companion", ""},
        {"companion names another file", std::string(kMd5Of5000P) + "  other.axf\n"},
        {"a checker's OK is no digest", "update.axf: OK\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Host(kDownload));
        fs::create_directories(Host(kDownload));
        if (!c.companion.empty()) {
            ASSERT_EQ(0, Receive(5, "update.md5", c.companion)) << c.pcWhat;
        }
        EXPECT_EQ(-99, Receive(2, "update.axf", program)) << c.pcWhat;
        EXPECT_FALSE(fs::exists(Host(kInstalled))) << c.pcWhat;
    }
}

TEST_F(FileManager, AWholeTransferIsInstalledOnlyWithTheUpdateKeysSignature) {
    const std::string content(5000, 'P');
    const test_support::CUpdateKey oOther;
    std::string altered = m_oKey.Sign(content);
    altered[10] = 'Q';
    struct Case {
        const char* pcWhat;
        std::string program;
        bool bKeySet;
    };
    const Case cases[] = {
        {"unsigned", content, true},
        {"signed with another key", oOther.Sign(content), true},
        {"changed after signing", altered, true},
        {"no update key set", m_oKey.Sign(content), false},
    };
    for (const Case& c : cases) {
        if (!c.bKeySet)
            fs::remove(Host("/usr/rcfg/update.pub"));
        // The digest matches: the transfer itself is whole.
        ASSERT_EQ(0, Receive(5, "update.md5", Md5Line(c.program))) << c.pcWhat;
        EXPECT_EQ(-99, Receive(2, "update.axf", c.program)) << c.pcWhat;
        EXPECT_FALSE(fs::exists(Host(kInstalled))) << c.pcWhat;
    }
}

TEST_F(FileManager, UploadsStayPlainFilesOfTheDownloadFolder) {
    struct Case {
        int nType;
        const char* pcName;
    };
    // Names that leave the folder, and unchecked uploads that are not companions.
    for (const Case& c : {Case{2, "../escape.axf"}, Case{5, "../../rbin/update.md5"}, Case{5, "update.axf"},
                          Case{2, ".."}, Case{5, "sub/x.md5"}}) {
        EXPECT_EQ(-1, Receive(c.nType, c.pcName, "data")) << c.pcName;
    }
    EXPECT_TRUE(DownloadFolder().empty());
    EXPECT_FALSE(fs::exists(Host("/usr/data/escape.axf")));
    // JSON frames are not file packets.
    const std::string json = "{\"SESSION\":\"ALIVE\"}";
    EXPECT_EQ(-1, Receive(4, "", json));
}

TEST_F(FileManager, BrokenAndOversizedUploadsLeaveNothing) {
    // A disconnect in the middle.
    const std::vector<std::vector<char>> frames = Frames(2, "update.axf", std::string(9000, 'P'));
    EXPECT_EQ(0, m_oManager.ProcessReceivedData(frames[0].data()));
    // A second file cannot start while one is received.
    EXPECT_EQ(-1, m_oManager.ProcessReceivedData(Frames(5, "update.md5", "x")[0].data()));
    m_oManager.ResetFileHeaderFlag();
    EXPECT_TRUE(DownloadFolder().empty());
    // What follows a dropped file is refused.
    EXPECT_EQ(-1, m_oManager.ProcessReceivedData(frames[1].data()));

    // More than the bound is dropped at the packet that crosses it.
    EXPECT_EQ(-1, Receive(2, "update.axf", std::string(100001, 'P')));
    EXPECT_TRUE(DownloadFolder().empty());
    EXPECT_EQ(0, Receive(5, "update.md5", std::string(100000 - 20, 'm')));
    EXPECT_EQ((std::vector<std::string>{"update.md5"}), DownloadFolder());
}

TEST_F(FileManager, AnUpdateReplacedAfterItsCheckDoesNotChangeTheInstalledProgram) {
    const std::string program = m_oKey.Sign(std::string(3000, 'A'));
    Receive(5, "update.md5", Md5Line(program, "update.axf"));
    ASSERT_EQ(99, Receive(2, "update.axf", program));
    // A new companion and a second, corrupted upload: the installed program stays the checked one.
    Receive(5, "update.md5", std::string(kMd5OfB) + "  update.axf\n");
    EXPECT_EQ(-99, Receive(2, "update.axf", std::string(3000, 'C')));
    EXPECT_EQ(program, Read(kInstalled));
}

}  // namespace
