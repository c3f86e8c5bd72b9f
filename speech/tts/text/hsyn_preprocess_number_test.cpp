// Numbers, dates, clock times and phone numbers read by the normaliser's number steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hsyn_preprocess.h"
#include "hsyn_text_testdata.h"

namespace {

using Step = int (*)(char*, char*);

// Runs one step on a message written in UTF-8 and gives its output in UTF-8.
std::string Apply(Step step, const std::string& utf8) {
    // The zeroed arrays and the limit of 299 copied bytes keep the input terminated.
    char in[300] = {}, out[300] = {};
    // The steps work on two-byte codes, so the text is converted before the call and back after
    // it.
    Cp949(utf8).copy(in, sizeof(in) - 1);
    const int length = step(in, out);
    // Checks in each case that the returned length matches the output, besides the text compared
    // by the caller.
    EXPECT_EQ(length, static_cast<int>(std::strlen(out))) << utf8;
    return Utf8(out);
}

TEST(NumberReading, ReadingsOfNumbers) {
    // The rows set neighbouring rules against each other: 3개 is native and 3개월 Sino-Korean, 6월 is
    // a month name and 16월 a number, 13시 has a clock reading and 25시 keeps its digits. 123456789개
    // has more than seven digits, so it is read singly despite its counter.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"3개", "세개"},
        {"21살", "스물 한살"},
        {"12개", "열뚜개"},
        {"20명", "스무명"},
        {"100개", "백 개"},
        {"2500원", "2천 5백 원"},
        {"2000원", "2천원"},
        {"1000원", "천원"},
        {"1234567원", "백이십 삼만 4천 5백 육십 칠원"},
        {"16원", "심뉵원"},
        {"0원", "0원"},
        {"3.5", "삼쩜 5"},
        {"3개월", "삼개월"},
        {"30분", "삼십분"},
        {"5 개", "오 개"},
        {"6월", "유월"},
        {"10월", "시월"},
        {"11월", "십일월"},
        {"16월", "심뉵월"},
        {"3시", "세시"},
        {"13시", "십 삼시"},
        {"25시", "25시"},
        {"7시간", "일곱시간"},
        {"0시", "영시"},
        {"123456789개", "1리345륙789개"},
        {"11", "1릴"},
        {"1-2", "1, 2"},
        {"36-66", "3뉵, 6뉵"},
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(read_Number, c.in), c.out) << c.in;
}

TEST(NumberReading, DatesAndPhoneNumbers) {
    // Refused inputs must come back unchanged: month 13, mixed separators, a third or a missing
    // day digit, and an unknown prefix such as 099.
    const struct {
        Step step;
        const char* in;
        const char* out;
    } cases[] = {
        {readDateFormat, "14.12.31", "14년 12월 31일"},
        {readDateFormat, "14.13.01", "14.13.01"},
        {readDateFormat, "2014.03.05", "2014년  3월  5일"},
        {readDateFormat, "2014-03/05", "2014-03/05"},
        {readDateFormat, "14.12.311", "14.12.311"},
        {readDateFormat, "14.12.3", "14.12.3"},
        {readPhoneNumberFormat, "01012345678", "010-1234-5678"},
        {readPhoneNumberFormat, "0212345678", "02-1234-5678"},
        {readPhoneNumberFormat, "12345678", "1234-5678"},
        {readPhoneNumberFormat, "0991234567", "0991234567"},
        {readPhoneNumberFormat, "1234567원", "123-4567원"},
        {readPhoneNumberFormat, "0123456", "0123456"},
        {readPhoneNumberFormat, "021234567", "02-123-4567"},
        {readPhoneNumberFormat, "031123456", "031-123-456"},
        {readPhoneNumberFormat, "123456", "123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Apply(c.step, c.in), c.out) << c.in;
}

TEST(NumberReading, StepsInOrderReadWholeMessages) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"01012345678", "010, 1리34, 5륙78"},
        {"14.12.31", "십 사년 십이월 삼십일일"},
        {"14.13.01", "십 사쩜 13쩜 01"},
    };
    for (const auto& c : cases) {
        char t[300] = {}, r[300] = {};
        Cp949(c.in).copy(t, sizeof(t) - 1);
        // Phone numbers, then dates, then numbers, with the two buffers swapped at each step. The
        // number reading comes last because it consumes the digits the others look for; the
        // hyphens added first become its pauses.
        readPhoneNumberFormat(t, r);
        readDateFormat(r, t);
        read_Number(r, t);
        EXPECT_EQ(Utf8(t), c.out) << c.in;
    }
}

TEST(NumberReading, LongAndBrokenInputsStayInsideTheBuffers) {
    // 299 bytes is the longest text that fits. The \xB0 inputs hold first bytes of two-byte codes,
    // one of them cut off by the terminator, and the points after the sixes test runs of signs.
    for (const std::string& text :
         {std::string(299, '7'), std::string(299, '\xB0'), std::string(150, '1') + "\xB0",
          std::string(100, '6') + std::string(199, '.')}) {
        for (Step step : {read_Number, readDateFormat, readPhoneNumberFormat}) {
            char in[300] = {}, out[300] = {};
            text.copy(in, sizeof(in) - 1);
            // The result is not compared, since only the bound on the output matters here.
            step(in, out);
            EXPECT_LT(std::strlen(out), 300u);
        }
    }
}

}  // namespace
