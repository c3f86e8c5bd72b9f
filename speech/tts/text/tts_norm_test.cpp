// The tts_norm tool as engineers run it: a real process fed lines on standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tts_tool_testdata.h"

namespace {

// The tool's lines and messages; it must end with status 0 whatever it reads.
ToolOutcome Normalise(const std::string& input, const std::string& options) {
    ToolOutcome run = RunTool(TTS_NORM, input, options, "");
    // An EXPECT, since gtest's ASSERT macros return without a value and would not compile in a
    // function that returns a ToolOutcome.
    EXPECT_EQ(run.status, 0) << options;
    return run;
}

TEST(TtsNorm, ReadingsOfTheIssueTable) {
    // Empty options leave the tool's defaults. Neighbouring rows mark where a reading changes:
    // 14.12.31 is read as a date, but 14.13.01 has no month 13 and is read with points; 13시 is
    // spelled out, 25시 stays as it is.
    const struct {
        const char* options;
        const char* in;
        const char* out;
    } cases[] = {
        {"", "3개", "세개"},
        {"", "21살", "스물 한살"},
        {"", "100개", "백 개"},
        {"", "2500원", "2천 5백 원"},
        {"", "3.5", "삼쩜 5"},
        {"", "3개월", "삼개월"},
        {"", "6월", "유월"},
        {"", "10월", "시월"},
        {"", "11월", "십일월"},
        {"", "16월", "심뉵월"},
        {"", "3시", "세시"},
        {"", "13시", "십 삼시"},
        {"", "25시", "25시"},
        {"", "7시간", "일곱시간"},
        {"", "01012345678", "010, 1리34, 5륙78"},
        {"", "0991234567", "0991리345륙7"},
        {"", "14.12.31", "십 사년 십이월 삼십일일"},
        {"", "14.13.01", "십 사쩜 13쩜 01"},
        {"", "5%", "오퍼센트"},
        {"", "3kg", "삼킬로그램"},
        {"", "약3km", "약 삼킬로미터"},
        {"", "①번", "일번"},
        {"", "㈜한국", "주식회사한국"},
        {"", "robot", "로바트"},
        {"--mode 0", "좋아요^^ 고마워", "좋아요, 툐금이,  고마워"},
        {"--mode 0", "@.@", ", 툐목일,"},
        {"", "회의중입니다", "회이중입니다"},
        {"", "몇 일", "며칠"},
        {"", "줄거리", "줄거리"},
        {"", "홍길동 님", "홍길동/ 님"},
        {"--spacing only", "학교에서공부했다", "학교에서 공부했다"},
        {"--spacing only", "대한민국", "대한민국"},
        {"--spacing only", "가야합니다", "가야 합니다"},
        {"--spacing only", "또만나", "또 만나"},
        {"--spacing on", "학교에서공부했다", "학교에서 공부했다"},
        {"--spacing off", "학교에서공부했다", "학교에서공부했다"},
    };
    for (const auto& c : cases) {
        const ToolOutcome run = Normalise(std::string(c.in) + "\n", std::string(c.options) + " --utf8");
        // An ASSERT, since lines[0] below does not exist when nothing was printed; it ends the
        // whole table, while a wrong reading lets the next rows run.
        ASSERT_EQ(run.lines.size(), 1u) << c.in;
        EXPECT_EQ(run.lines[0], c.out) << c.options << " " << c.in;
        EXPECT_EQ(run.errors, "") << c.in;
    }
}

TEST(TtsNorm, EveryLineGetsOneLineOfOutput) {
    // The lone lead byte stands right before a newline: a reader that took both as one character
    // would join the first two lines and give four, not five.
    const std::string bad = std::string("\xB0\xA1\xB0") + "\n" +  // a lone lead byte at the end
                            "\xFF\xFE\x80\n" +                    // no CP949 codes
                            std::string(10000, 'a') + "\n" +      // a line far over a message
                            "\n" +                                // an empty line
                            "\xB0\xA1\n";
    const ToolOutcome run = Normalise(bad, "");
    ASSERT_EQ(run.lines.size(), 5u);
    EXPECT_EQ(run.lines[3], "");
    EXPECT_EQ(run.lines[4], "\xB0\xA1");
    for (const std::string& line : run.lines)
        EXPECT_LE(line.size(), 199u);
    EXPECT_NE(run.errors.find("line 3: cut to 200 bytes"), std::string::npos) << run.errors;

    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The bad line comes out
    // empty instead of vanishing, so 나 stays third.
    const ToolOutcome utf8 = Normalise("가\n\xC3\x28\n나\n", "--utf8");
    ASSERT_EQ(utf8.lines.size(), 3u);
    EXPECT_EQ(utf8.lines[0], "가");
    EXPECT_EQ(utf8.lines[1], "");
    EXPECT_EQ(utf8.lines[2], "나");
    EXPECT_NE(utf8.errors.find("line 2"), std::string::npos) << utf8.errors;
}

TEST(TtsNorm, BadOptionsAreRefused) {
    for (const char* options : {"--mode x", "--mode 300", "--spacing maybe", "--loud"}) {
        // Run without Normalise, which expects status 0. With /dev/null as input, a tool that
        // accepted the option would meet the end of input at once instead of waiting.
        const std::string command = std::string(TTS_NORM) + " " + options + " </dev/null >/dev/null 2>&1";
        EXPECT_NE(std::system(command.c_str()), 0) << options;
    }
}

}  // namespace
