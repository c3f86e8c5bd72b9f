// Developer tool: the morphological analyses of words, one word (eojeol) a line on standard
// input, CP949 (or UTF-8 with --utf8). Prints for each word its complete analyses, best first:
// "WORD<TAB>RANK<TAB>FORM/TAG+FORM/TAG...<TAB>LOGPROB(Q15)". Bad lines are named on standard
// error and skipped.
//   tts_morph --db DIR [--utf8] [--max N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_morph.h"
#include "hsyn_synthesis_engine.h"

namespace {

// Counted in bytes, first of the line as read and then of its CP949 form. A Hangul syllable is
// three bytes in UTF-8 and two in CP949, so a line may hold 40 syllables with --utf8 and 60
// without.
constexpr size_t kMaxLine = 120;

struct Output {
    bool utf8;
    int max;
};

// Falls back to the CP949 bytes when the conversion fails, so a result is still printed.
std::string Shown(const std::string& cp949, bool utf8) {
    std::string text;
    return utf8 && OSAC::ConvertText("UTF-8", "CP949", cp949, &text) ? text : cp949;
}

// AnalyseWord calls this back with the Output that main passed as `user`. The static array is
// overwritten by the next call, and its 100 entries are the reason main refuses a --max above 100.
void Print(const char* piece, MAContext* macptr, void* user) {
    const Output& output = *static_cast<const Output*>(user);
    static WordAnalysis analyses[100];
    int n = CollectAnalyses(macptr, analyses, output.max);
    for (int i = 0; i < n; ++i) {
        char text[4096];
        FormatAnalysis(macptr, analyses[i], text, sizeof text);
        std::printf("%s\t%d\t%s\t%d\n", Shown(piece, output.utf8).c_str(), i + 1,
                    Shown(text, output.utf8).c_str(), analyses[i].prob);
    }
}

int Usage() {
    std::fprintf(stderr, "usage: tts_morph --db DIR [--utf8] [--max N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* db = nullptr;
    Output output{false, 10};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--db") == 0 && i + 1 < argc)
            db = argv[++i];
        else if (std::strcmp(argv[i], "--utf8") == 0)
            output.utf8 = true;
        else if (std::strcmp(argv[i], "--max") == 0 && i + 1 < argc)
            output.max = std::atoi(argv[++i]);
        else
            return Usage();
    }
    // atoi gives 0 for text that is no number, so "--max x" ends here as well.
    if (db == nullptr || output.max < 1 || output.max > 100)
        return Usage();
    std::snprintf(ttspath, sizeof ttspath, "%s/", db);
    if (loadTTS() != 1)
        return 1;  // loadTTS named the reason
    std::unique_ptr<MAContext> context(new MAContext());
    context->reaPtr = -1;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        // A CRLF line keeps its '\r' after getline; a line of nothing else becomes an empty one.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string word;
        const char* problem = nullptr;
        // The first check that fails names the problem. Without --utf8 the conversion serves only
        // to prove that the line is valid CP949.
        if (line.empty())
            problem = "empty line";
        else if (line.size() > kMaxLine)
            problem = "longer than 120 bytes";
        else if (line.find(' ') != std::string::npos || line.find('\t') != std::string::npos)
            problem = "more than one word";
        else if (output.utf8 ? !OSAC::ConvertText("CP949", "UTF-8", line, &word)
                             : !OSAC::ConvertText("UTF-8", "CP949", line, &word))
            problem = output.utf8 ? "not UTF-8 text of Korean" : "not CP949 text";
        // The check above left UTF-8 in `word`; the analysis needs the CP949 bytes.
        if (!output.utf8)
            word = line;
        if (problem == nullptr && word.size() > kMaxLine)
            problem = "longer than 120 bytes";
        if (problem == nullptr && !AnalyseWord(word.c_str(), context.get(), Print, &output))
            problem = "holds a character that no word holds";
        if (problem != nullptr)
            std::fprintf(stderr, "tts_morph: line %d: %s\n", number, problem);
        // Output to a pipe is buffered in blocks, so without this a caller that waits for one
        // word's result before sending the next would hang.
        std::fflush(stdout);
    }
    CloseDict();
    return 0;
}
