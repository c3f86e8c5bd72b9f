#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "http/status.h"

namespace {

std::string Substitute(const std::string& text, bool html = false) {
    char buffer[kBlockRoom];
    memcpy(buffer, text.data(), text.size());
    const int length = http_substitute(buffer, static_cast<int>(text.size()), html);
    return std::string(buffer, length);
}

TEST(Placeholders, KnownKeysAreReplacedUnknownOnesVanishAndBrokenOnesStay) {
    struct Case {
        const char* text;
        const char* result;
    } const cases[] = {
        {"v=${WEBHOSTD:VERSION}.", "v=webhostd V1.0 (Dustrell web control center)."},
        {"[${NO:SUCH}]", "[]"},
        {"[${JSON:BATT}]", "[]"},
        {"$5 and $${WEBHOSTD:VERSION", "$5 and $${WEBHOSTD:VERSION"},
        {"${BLKFILE:64}|${BBLFILE:-1}|${BLKFILE:0}", " | | "},
        {"${webhostd:version}", ""},
        {"${MAIL:PASS}${MAIL:P3PASS}", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Substitute(c.text), c.result) << c.text;
}

TEST(Placeholders, ABlockNeverGrowsPast4999Bytes) {
    const std::string filler(4970, 'a');
    const std::string text = filler + "${WEBHOSTD:VERSION}${NO:KEY}";
    EXPECT_EQ(Substitute(text), text);
    const std::string shrinking = filler + "${NO:KEY}${WEBHOSTD:VERSION}";
    EXPECT_EQ(Substitute(shrinking), filler + "${WEBHOSTD:VERSION}");
}

}  // namespace
