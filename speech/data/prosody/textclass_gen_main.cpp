// Writes the scored morpheme list of the text classification: per list a few dozen real
// (morpheme, tag) entries with their scores, then entries that sort after all CP949 text, so
// that the sorted lists keep their fixed counts. Class A (scores below 128) marks the robot's
// own announcements and reports, class B (128 and more) the talk of the household.
// Usage: textclass_gen OUT.dat
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "hangul_charset.h"
#include "hsyn_nlp_pos_table.h"
#include "hsyn_nlp_textclass.h"

namespace {

struct Scored {
    const char* text;  // UTF-8
    const char* tag;
    int score;
};

constexpr int A = 0, B = 128;

const Scored kEntries[] = {
    // one syllable
    {"방", "NC", A + 20},
    {"문", "NC", A + 12},
    {"집", "NC", B + 10},
    {"밥", "NC", B + 30},
    {"물", "NC", B + 8},
    {"줄", "NB", A + 3},
    {"수", "NB", A + 6},
    {"것", "NB", B + 5},
    {"를", "JCO", A + 2},
    {"을", "JCO", A + 2},
    {"가", "JCS", A + 1},
    {"이", "JCS", A + 1},
    {"는", "JX", B + 2},
    {"은", "JX", B + 2},
    {"다", "EF", B + 4},
    {"요", "EF", B + 9},
    {"고", "ECS", A + 2},
    {"하", "XPV", A + 4},
    {"먹", "PV", B + 25},
    {"자", "PV", B + 15},
    // two syllables
    {"청소", "NC", A + 40},
    {"충전", "NC", A + 45},
    {"거실", "NC", A + 18},
    {"부엌", "NC", A + 15},
    {"먼지", "NC", A + 30},
    {"바닥", "NC", A + 25},
    {"배터리", "NC", A + 50},
    {"시작", "NC", A + 22},
    {"완료", "NC", A + 48},
    {"엄마", "NC", B + 35},
    {"아빠", "NC", B + 35},
    {"친구", "NC", B + 28},
    {"저녁", "NC", B + 20},
    {"학교", "NC", B + 24},
    {"오늘", "NC", B + 6},
    {"합니", "EF", A + 10},
    {"니다", "EF", A + 14},
    {"어요", "EF", B + 16},
    {"에서", "JCA", A + 5},
    {"으로", "JCA", A + 5},
    // three syllables
    {"충전기", "NC", A + 55},
    {"청소기", "NC", A + 52},
    {"흡입력", "NC", A + 60},
    {"장애물", "NC", A + 44},
    {"주방", "NC", A + 10},
    {"할머니", "NC", B + 40},
    {"선생님", "NC", B + 32},
    {"놀이터", "NC", B + 36},
    {"습니다", "EF", A + 20},
    {"었어요", "EF", B + 18},
    // four syllables
    {"예약청소", "NC", A + 58},
    {"자동청소", "NC", A + 56},
    {"먼지통", "NC", A + 35},
    {"물걸레질", "NC", B + 12},
    {"생일잔치", "NC", B + 45},
    {"주말여행", "NC", B + 42},
    // five syllables
    {"로봇청소기", "NC", A + 62},
    {"배터리잔량", "NC", A + 64},
    {"청소기능설", "NC", A + 33},
    {"크리스마스", "NC", B + 50},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: textclass_gen OUT.dat\n");
        return 2;
    }
    std::vector<std::vector<std::pair<std::string, int>>> lists(TEXTCLASS_LISTS);
    for (const Scored& e : kEntries) {
        std::string cp949;
        if (!OSAC::ConvertText("CP949", "UTF-8", e.text, &cp949) || cp949.size() % 2 || cp949.size() > 10 ||
            NUM_POS(e.tag) == 0) {
            std::fprintf(stderr, "textclass_gen: bad entry %s/%s\n", e.text, e.tag);
            return 1;
        }
        const int k = static_cast<int>(cp949.size() / 2) - 1;
        lists[k].emplace_back(cp949 + static_cast<char>(NUM_POS(e.tag)), e.score);
    }
    std::string content, scores;
    for (int k = 0; k < TEXTCLASS_LISTS; ++k) {
        auto& list = lists[k];
        std::sort(list.begin(), list.end());
        const size_t slot = 2 * (k + 1) + 2;
        // Above every CP949 byte: the filler sorts after all real entries.
        list.resize(TEXTCLASS_ENTRIES[k], {std::string(slot - 1, '\xFF'), 0});
        for (const auto& [entry, score] : list) {
            std::string bytes = entry;
            bytes.resize(slot, '\0');
            content += bytes;
        }
    }
    for (int k = 0; k < TEXTCLASS_LISTS; ++k)
        for (const auto& entry : lists[k])
            scores += static_cast<char>(entry.second);
    const std::string file = content + scores;
    if (file.size() != static_cast<size_t>(TEXTCLASS_FILE_SIZE)) {
        std::fprintf(stderr, "textclass_gen: %zu bytes\n", file.size());
        return 1;
    }
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), file.size(), 1, out) != 1 || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
