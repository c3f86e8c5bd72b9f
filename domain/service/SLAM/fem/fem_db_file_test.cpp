// The feature database file: what a save writes, that a load gives it back byte for byte, and
// that every damaged or foreign file is refused with the database as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fem_db.h"
#include "fem_test_support.h"

namespace {

// The frame size used for extraction. It also shows up in the expected header, where 0x40 0x01 is
// 320 and 0xF0 is 240, low byte first.
constexpr int kW = 320;
constexpr int kH = 240;
using Bytes = std::vector<uint8_t>;

// Each test gets its own temporary directory and a freshly initialised module, so neither files
// nor scenes carry over from one test to the next.
class FemFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template must be a writable array and not a
        // string literal.
        char path[] = "/tmp/fem_file_XXXXXX";
        ASSERT_NE(mkdtemp(path), nullptr);
        m_dir = path;
        FEM_InitAllMemories(128, 0);
        FEM_SetFeatureType(1);
        FEM_SetMaxNumofFeatures(128);
        FEM_SetScalingValue(100);
        FEM_SetFeatureQualityThreshold(50);
    }
    void TearDown() override {
        FEM_ReleaseAllMemories();
        // rmdir removes only an empty directory, so the files go first. Names that were registered
        // but never written just make unlink fail, which does no harm.
        for (const std::string& f : m_files) {
            unlink(f.c_str());
        }
        rmdir(m_dir.c_str());
    }
    // Registers the path for TearDown without creating the file. The newest path stays at
    // m_files.back(), which tests use to load what Saved() has just written.
    std::string File(const std::string& name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    static Bytes Read(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& path, const Bytes& bytes) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Saved() {
        // The number is taken before File() lengthens the list, so repeated saves in one test get
        // different names.
        const std::string path = File("saved" + std::to_string(m_files.size()) + ".dat");
        EXPECT_EQ(FEM_SaveVisualFeatures(path.c_str()), 1);
        return Read(path);
    }
    // Scenes in two sectors, one of 70 features, one with a pose.
    void Fill() {
        const std::vector<uint8_t> img = Pattern(3, 0, 0, 120);
        // With blocks of 32 features, 70 features need three blocks (32 + 32 + 6), so the save has
        // to handle a partly filled last block.
        FEM_SetMaxNumofFeatures(70);
        ASSERT_EQ(FEM_ExtractFeatures(img.data(), kW, kH), 1);
        int count = 0;
        FEM_GetFeatures_st(&count, 1);
        ASSERT_EQ(count, 70);
        const FemPose_t pose = {1250.5f, -30.25f, 93.0f};
        ASSERT_EQ(FEM_AddToDB(6, 4, &pose), 4);
        // Scene id -1 asks for the next free id: the largest in the sector is 4, so this scene
        // becomes 5.
        ASSERT_EQ(FEM_AddToDB(6, -1, nullptr), 5);
        FEM_SetMaxNumofFeatures(20);
        FEM_ExtractFeatures(img.data(), kW, kH);
        // Sector 2 is added after sector 6, so the file is expected to hold 6 first: sectors keep
        // the order of their creation, not of their ids.
        ASSERT_EQ(FEM_AddToDB(2, -1, nullptr), 0);
        FEM_SetMaxNumofFeatures(128);
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

// Reads four bytes, lowest first. The top byte is widened to unsigned before the shift, because
// shifting a value of 128 or more by 24 would not fit a signed int.
int32_t I32(const Bytes& b, size_t at) {
    return static_cast<int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                static_cast<uint32_t>(b[at + 3]) << 24);
}

// The inverse of I32. Going through unsigned makes negative values well defined: -1 becomes four
// bytes of 0xFF.
void PutI32(Bytes* b, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) {
        (*b)[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    }
}

TEST_F(FemFileTest, AnEmptyDatabaseIsItsHeader) {
    const Bytes b = Saved();
    // One version byte is followed by 32-bit fields from offset 1 on; the sector count takes the
    // last four bytes, 49 to 52.
    ASSERT_EQ(b.size(), 53u);
    const Bytes start = {0x01, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x20, 0, 0, 0, 0x40, 0x01, 0, 0, 0xF0, 0, 0, 0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 21), start);
    EXPECT_EQ(I32(b, 21), 1);    // feature type mask
    EXPECT_EQ(I32(b, 25), 100);  // scaling value
    EXPECT_EQ(I32(b, 49), 0);    // sectors
    // The database is filled after the empty save, so the load below must replace the contents and
    // not add to them.
    Fill();
    ASSERT_EQ(FEM_LoadVisualFeatures(m_files.back().c_str()), 1);
    EXPECT_EQ(FEM_GetNumberofSectors(), 0);
    int count = -1;
    FEM_GetFeatures_st(&count, 1);
    EXPECT_EQ(count, 0);
}

TEST_F(FemFileTest, SaveAndLoadGiveTheSameBytes) {
    Fill();
    const Bytes first = Saved();
    // Header, sector 6 with two scenes of 70, sector 2 with one of 20.
    EXPECT_EQ(first.size(), 53u + 8 + 2 * (28 + 70 * 64) + 8 + 28 + 20 * 64);
    // The sector count ends the header. A sector record is its id and scene count (8 bytes), and a
    // scene record is 28 bytes followed by 64 for each feature.
    EXPECT_EQ(I32(first, 49), 2);
    EXPECT_EQ(I32(first, 53), 6);
    EXPECT_EQ(I32(first, 57), 2);
    EXPECT_EQ(I32(first, 61), 4);   // scene id
    EXPECT_EQ(I32(first, 65), 1);   // pose valid
    EXPECT_EQ(I32(first, 69), 70);  // features
    // Copied by value, because the returned pointers lead into pool memory that the release below
    // gives back.
    std::vector<CornerFeature_t> before;
    for (int i = 0; i < 70; ++i) {
        before.push_back(*FEM_GetSingleFeatureFromDB(6, 4, i));
    }
    FEM_ReleaseAllMemories();
    // No settings are made after this initialisation, so the scaling value of 100 checked below
    // has to come from the file.
    FEM_InitAllMemories(128, 0);
    ASSERT_EQ(FEM_LoadVisualFeatures(m_files.back().c_str()), 1);
    EXPECT_EQ(FEM_GetScalingValue(), 100);
    // These counts are the largest id plus one, not the number of entries: sector 6 gives 7, and
    // scenes 4 and 5 give 6.
    EXPECT_EQ(FEM_GetNumberofSectors(), 7);
    EXPECT_EQ(FEM_GetNumberofScenes(6), 6);
    for (int i = 0; i < 70; ++i) {
        const CornerFeature_t* f = FEM_GetSingleFeatureFromDB(6, 4, i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(std::memcmp(f, &before[i], sizeof(*f)), 0) << i;
    }
    EXPECT_EQ(FEM_GetSingleFeatureFromDB(6, 4, 70), nullptr);
    EXPECT_EQ(Saved(), first);
}

TEST_F(FemFileTest, ForeignOrDamagedFilesAreRefusedAndChangeNothing) {
    Fill();
    const Bytes good = Saved();
    // This is offset 61, so scene1 + 8 is the feature count at 69. sector2 works out at 61 + 2 *
    // 4508 = 9077, with its scene count four bytes further on.
    const size_t scene1 = 53 + 8;                        // first scene record of sector 6
    const size_t sector2 = 53 + 8 + 2 * (28 + 70 * 64);  // sector 2's record
    struct Case {
        const char* what;
        size_t at;  // where the change goes; SIZE_MAX for none
        int32_t value;
        size_t keep;  // bytes kept; 0 for all
        bool byte;
    } cases[] = {
        {"version 2", 0, 2, 0, true},
        {"other maximum features", 1, 512, 0, false},
        {"other features per block", 9, 128, 0, false},
        {"an image 640 wide", 13, 640, 0, false},
        {"a short header", SIZE_MAX, 0, 40, false},
        {"cut in a sector record", SIZE_MAX, 0, sector2 + 4, false},
        {"cut in a scene record", SIZE_MAX, 0, scene1 + 10, false},
        {"cut in the features", SIZE_MAX, 0, good.size() - 1, false},
        {"a sector twice", sector2, 6, 0, false},
        {"more sectors than are written", 49, 3, 0, false},
        {"more sectors than the pools hold", 49, 100000, 0, false},
        {"a negative sector count", 49, -1, 0, false},
        {"more scenes than the pools hold", sector2 + 4, 9000, 0, false},
        {"a negative scene count", sector2 + 4, -2, 0, false},
        {"a scene larger than a scene holds", scene1 + 8, 129, 0, false},
        {"a negative feature count", scene1 + 8, -1, 0, false},
    };
    // Each row makes one change to a good file: it cuts the file to keep bytes, overwrites one
    // byte, or overwrites a 32-bit field.
    for (const Case& c : cases) {
        Bytes bad = good;
        if (c.keep != 0) {
            bad.resize(c.keep);
        } else if (c.byte) {
            bad[c.at] = static_cast<uint8_t>(c.value);
        } else {
            PutI32(&bad, c.at, c.value);
        }
        const std::string path = File(std::string("bad") + std::to_string(m_files.size()));
        Write(path, bad);
        // Reset for each row, so that a reason left by an earlier refusal cannot satisfy the
        // check.
        const char* reason = nullptr;
        EXPECT_EQ(FEM_LoadVisualFeaturesWithReason(path.c_str(), &reason), 0) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        // Saving again and comparing all bytes shows a partial load in settings, sectors, scenes
        // or features, as far as the file records them.
        EXPECT_EQ(Saved(), good) << c.what << ": the database changed";
    }
    // A file with one byte left over after the last feature must be refused too, although
    // everything before that byte is valid.
    Bytes longer = good;
    longer.push_back(0);
    const std::string path = File("longer");
    Write(path, longer);
    EXPECT_EQ(FEM_LoadVisualFeatures(path.c_str()), 0);
    EXPECT_EQ(FEM_LoadVisualFeatures(File("missing").c_str()), 0);
    EXPECT_EQ(FEM_LoadVisualFeatures(m_dir.c_str()), 0);
    EXPECT_EQ(Saved(), good);
}

TEST_F(FemFileTest, AFailedWriteIsAFailure) {
    Fill();
    EXPECT_EQ(FEM_SaveVisualFeatures((m_dir + "/no/such/folder.dat").c_str()), 0);
    // A file size limit makes the write itself fail after a successful open.
    const std::string path = File("limited.dat");
    // The limit and the ignored signal apply to a whole process, so they are set in a child and
    // end with it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. When it is ignored, the write returns an error
        // instead, which the save can then report.
        signal(SIGXFSZ, SIG_IGN);
        // 1000 bytes are far fewer than the 10393 that Fill()'s database takes, so the save cannot
        // finish.
        struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit leaves without running exit handlers or flushing output buffers inherited from the
        // parent. The exit code is 0 when the save reported failure.
        _exit(FEM_SaveVisualFeatures(path.c_str()) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal, for which WEXITSTATUS would have no meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a cut write was reported as success";
}

}  // namespace
