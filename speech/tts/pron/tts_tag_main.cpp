// Developer tool: the tagging and pronunciation of sentences, one text a line on standard
// input, CP949 (or UTF-8 with --utf8). Prints one line per word,
// "WRITTEN<TAB>PRONOUNCED<TAB>BREAK<TAB>FORM/TAG+FORM/TAG...", and an empty line after each
// sentence; bad lines are named on standard error and skipped.
//   tts_tag --db DIR [--utf8]
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_tag_line.h"

namespace {

std::string Shown(const std::string& cp949, bool utf8) {
    std::string text;
    return utf8 && OSAC::ConvertText("UTF-8", "CP949", cp949, &text) ? text : cp949;
}

int Usage() {
    std::fprintf(stderr, "usage: tts_tag --db DIR [--utf8]\n");
    return 2;
}

// The line in CP949, or the reason it is none.
const char* Convert(const std::string& line, bool utf8, std::string* cp949) {
    // UTF-8 takes up to 3 bytes where CP949 takes 2: the limit holds for the CP949 text.
    if (line.size() > (utf8 ? 2 * TAG_LINE_MAX : TAG_LINE_MAX))
        return "longer than 199 bytes";
    if (utf8 ? !OSAC::ConvertText("CP949", "UTF-8", line, cp949)
             : !OSAC::ConvertText("UTF-8", "CP949", line, cp949))
        return utf8 ? "not UTF-8 text of Korean" : "not CP949 text";
    if (!utf8)
        *cp949 = line;
    return cp949->size() > TAG_LINE_MAX ? "longer than 199 bytes" : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const char* db = nullptr;
    bool utf8 = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            db = argv[++i];
        else if (std::strcmp(argv[i], "--utf8") == 0)
            utf8 = true;
        else
            return Usage();
    }
    if (db == nullptr)
        return Usage();
    std::snprintf(ttspath, sizeof ttspath, "%s/", db);
    if (loadTTS() != 1)
        return 1;  // loadTTS named the reason
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string cp949, problem;
        std::vector<TaggedSentence> sentences;
        const char* bad = line.empty() ? "empty line" : Convert(line, utf8, &cp949);
        if (bad == nullptr && !TagLine(cp949, &sentences, &problem))
            bad = problem.c_str();
        if (bad != nullptr)
            std::fprintf(stderr, "tts_tag: line %d: %s\n", number, bad);
        for (const TaggedSentence& sentence : sentences) {
            for (const TaggedWord& word : sentence)
                std::printf("%s\t%s\t%d\t%s\n", Shown(word.written, utf8).c_str(),
                            Shown(word.pronounced, utf8).c_str(), word.bi,
                            Shown(word.morphemes, utf8).c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    CloseDict();
    return 0;
}
