// The black-box archive: a tar that the system's tar reads back, built only outside the folder
// it packs.
#include "SmartData/black_box_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Host(const std::string& robotPath) {
    return std::string(std::getenv("CLEANER_ROOT")) + robotPath;
}

// What `tar -xOf` gives for each member, in the archive's order ("name=content" lines).
std::vector<std::string> Listing(const std::string& archive) {
    std::vector<std::string> members;
    FILE* pList = popen(("tar -tf " + archive).c_str(), "r");
    char acLine[256];
    while (pList != nullptr && fgets(acLine, sizeof(acLine), pList) != nullptr) {
        const std::string name(acLine, strcspn(acLine, "\n"));
        FILE* pMember = popen(("tar -xOf " + archive + " " + name).c_str(), "r");
        std::string content;
        int c = 0;
        while (pMember != nullptr && (c = fgetc(pMember)) != EOF)
            content += static_cast<char>(c);
        if (pMember != nullptr)
            pclose(pMember);
        members.push_back(name + "=" + content);
    }
    if (pList != nullptr)
        pclose(pList);
    return members;
}

TEST(BlackBoxArchive, PacksEveryFileOfTheFolderAndNothingInsideIt) {
    fs::remove_all(Host("/usr"));
    fs::create_directories(Host("/usr/data/blackbox/sub"));
    fs::create_directories(Host("/usr/tmp"));
    std::ofstream(Host("/usr/data/blackbox/a.bbl")) << "log";
    std::ofstream(Host("/usr/data/blackbox/b.blk")) << std::string(1000, 'b');
    std::ofstream(Host("/usr/data/blackbox/empty.txt")) << "";
    std::ofstream(Host("/usr/data/blackbox/.hidden")) << "x";

    ASSERT_TRUE(MakeBlackBoxArchive("/usr/data/blackbox/", "/usr/tmp/blackbox.tar"));
    std::vector<std::string> members = Listing(Host("/usr/tmp/blackbox.tar"));
    std::sort(members.begin(), members.end());
    EXPECT_EQ((std::vector<std::string>{"a.bbl=log", "b.blk=" + std::string(1000, 'b'), "empty.txt="}),
              members);

    // Never into the folder it packs, nor from a folder that is not one.
    EXPECT_FALSE(MakeBlackBoxArchive("/usr/data/blackbox/", "/usr/data/blackbox/blackbox.tar"));
    EXPECT_FALSE(fs::exists(Host("/usr/data/blackbox/blackbox.tar")));
    EXPECT_FALSE(MakeBlackBoxArchive("/usr/data/blackbox", "/usr/tmp/other.tar"));
    // An unwritable target leaves nothing behind.
    EXPECT_FALSE(MakeBlackBoxArchive("/usr/data/blackbox/", "/usr/none/blackbox.tar"));
}

}  // namespace
