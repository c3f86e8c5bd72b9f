/*
 * Gives the morphology tests a dictionary, conversions between text codes, and word analyses as
 * plain UTF-8 strings. The folder to load from is the engine's global path, which both the built
 * dictionary and a temporary copy set through the same helper; selecting a copy does not load it,
 * so a load must follow. An analysis converts the word to CP949, runs the analyser with a
 * collecting callback and converts each result back. The robot word table is scored on top of
 * that.
 */
#include "hsyn_morph_testdata.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_morph.h"
#include "hsyn_synthesis_engine.h"

namespace {

// The path is global, so the last call decides where every later load reads. Callers pass the
// folder with its separator at the end.
void SelectFolder(const std::string& dir) {
    std::snprintf(ttspath, sizeof ttspath, "%s", dir.c_str());
}

}  // namespace

bool LoadBuiltDictionary() {
    SelectFolder(DICT_DIR "/");
    return loadTTS() == 1;
}

std::vector<std::string> BuiltKeys() {
    std::ifstream in(DICT_DIR "/keys.txt");
    std::vector<std::string> keys;
    for (std::string line; std::getline(in, line);)
        keys.push_back(line);
    return keys;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so a
// load right after it sees the new bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// m_oFolder is declared before m_dir and so exists when its path is taken here. copy_file throws
// when a source is missing, so a test never goes on with an incomplete folder. keys.txt is not
// copied.
TestDataFolder::TestDataFolder() : m_dir(m_oFolder.Path() + "/") {
    for (const char* name : {"DICT.dat", "DICTIDXP.dat", "DICTCONTP.dat"})
        std::filesystem::copy_file(std::string(DICT_DIR "/") + name, m_dir + name);
}

void TestDataFolder::Select() const {
    SelectFolder(m_dir);
}

std::string Utf8ToCp949(const std::string& utf8) {
    std::string out;
    return OSAC::ConvertText("CP949", "UTF-8", utf8, &out) ? out : std::string();
}

std::string Cp949ToUtf8(const std::string& cp949) {
    std::string out;
    return OSAC::ConvertText("UTF-8", "CP949", cp949, &out) ? out : std::string();
}

// The last argument of ks picks the direction: 0 from Johab here, 1 to Johab in Utf8ToJohab. The
// buffer counts on a result no longer than the input plus its NUL. The :: is needed because the
// local vector hides the function's name.
std::string JohabToUtf8(const std::string& johab) {
    std::vector<char> ks(johab.size() + 1);
    return ::ks(johab.c_str(), ks.data(), 0) ? Cp949ToUtf8(ks.data()) : std::string();
}

std::string Utf8ToJohab(const std::string& utf8) {
    const std::string cp949 = Utf8ToCp949(utf8);
    std::vector<char> out(cp949.size() + 1);
    return ::ks(cp949.c_str(), out.data(), 1) ? std::string(out.data()) : std::string();
}

// The caller owns the context and must delete it. reaPtr has to start at -1, not 0.
MAContext* NewContext() {
    MAContext* context = new MAContext();
    context->reaPtr = -1;
    return context;
}

namespace {

struct Collected {
    std::vector<std::string>* out;
    int max;
};

// The user pointer is the Collected on the stack of Analyses, so it is valid only during that
// call. The results keep the order of CollectAnalyses.
void Collect(const char*, MAContext* context, void* user) {
    Collected& collected = *static_cast<Collected*>(user);
    std::vector<WordAnalysis> analyses(collected.max);
    int n = CollectAnalyses(context, analyses.data(), collected.max);
    for (int i = 0; i < n; ++i) {
        char text[4096];
        FormatAnalysis(context, analyses[i], text, sizeof text);
        collected.out->push_back(Cp949ToUtf8(text));
    }
}

}  // namespace

std::vector<std::string> Analyses(const std::string& word, MAContext* context, int max) {
    std::vector<std::string> out;
    Collected collected{&out, max};
    AnalyseWord(Utf8ToCp949(word).c_str(), context, Collect, &collected);
    return out;
}

std::string RobotWordShares(const std::string& path, MAContext* context, int* words, int* among, int* best) {
    // TagIdx returns a character code counted from '0', hence the subtraction. Index 21 becomes
    // "predicate", for example, and a tag outside the ranges stands for itself.
    auto tagClass = [](const std::string& tag) -> std::string {
        int i = TagIdx(tag.c_str()) - '0';
        if (i >= 10 && i <= 20)
            return "noun";
        if (i >= 21 && i <= 24)
            return "predicate";
        if (i >= 34 && i <= 42)
            return "particle";
        if (i >= 43 && i <= 48)
            return "ending";
        if (i >= 49 && i <= 52)
            return "suffix";
        return tag;
    };
    auto classes = [&](const std::string& analysis) {
        std::istringstream parts(analysis);
        std::string part, out;
        while (std::getline(parts, part, '+')) {
            // The last slash is the separator, so a form that holds a slash itself stays whole.
            size_t slash = part.rfind('/');
            out += (out.empty() ? "" : "+") + part.substr(0, slash) + "/" + tagClass(part.substr(slash + 1));
        }
        return out;
    };
    std::ifstream table(path);
    *words = *among = *best = 0;
    std::string misses;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tab = line.find('\t');
        std::string expected = line.substr(tab + 1);
        // The limit of 10 is what "among" measures. The search stops at the first match, so a word
        // counts once, and adds to best only when that match is at index 0.
        std::vector<std::string> analyses = Analyses(line.substr(0, tab), context, 10);
        ++*words;
        bool found = false;
        for (size_t i = 0; i < analyses.size() && !found; ++i)
            if (classes(analyses[i]) == expected) {
                found = true;
                *best += i == 0;
            }
        *among += found;
        if (!found)
            misses += " " + line.substr(0, tab);
    }
    return misses;
}
