// Chooses the voice's recording script: the lines that must be recorded (the robot's prompts,
// the sentences the engine's tests speak, the script so far), then, from a pool of sentences,
// greedily the ones that bring the diphones not yet recorded, by the front end's own phone
// strings. Every line written is one the recorder and voice_build read.
//   voice_select --dict DIR [--keep FILE[:FIELD]]... [--lines N] [--cover OUT.txt] POOL.txt SCRIPT.txt
// --cover also writes the few lines of the script that hold every one of its diphones, for the
// takes at other pitches.
// FIELD (default 1) is the tab-separated field of each line of FILE that holds its text; lines
// starting with '#' and the word "tone" are skipped.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "diphone_selection.h"
#include "front_end_phones.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_synthesis_engine.h"
#include "phone_rules.h"

namespace {

struct Source {
    std::string path;
    int field = 1;
};

bool ReadTexts(const Source& source, std::vector<std::string>* texts) {
    std::ifstream in(source.path);
    if (!in) {
        std::fprintf(stderr, "voice_select: cannot read %s\n", source.path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string text;
        for (int f = 0; f < source.field && std::getline(fields, text, '\t');)
            ++f;
        if (!text.empty() && text != "tone")
            texts->push_back(text);
    }
    return true;
}

// A sentence the recorder can speak and voice_build can read, ending in punctuation.
std::string Recordable(std::string text) {
    const char last = text.empty() ? 0 : text.back();
    if (last != '.' && last != '?' && last != '!' && last != ',')
        text += '.';
    PhoneString phones;
    std::string error;
    return TextToPhones(text, &phones, &error) ? text : std::string();
}

// Writes the texts of `lines` (all of them when `only` is empty, else those it lists) through a
// temporary file, so that a failed run leaves the old file.
bool WriteLines(const std::string& path, const std::vector<Candidate>& lines,
                const std::vector<size_t>& only) {
    {
        std::ofstream file(path + ".tmp");
        if (only.empty())
            for (const Candidate& line : lines)
                file << line.text << '\n';
        for (size_t k : only)
            file << lines[k].text << '\n';
        if (!file) {
            std::fprintf(stderr, "voice_select: cannot write %s\n", path.c_str());
            return false;
        }
    }
    if (std::rename((path + ".tmp").c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "voice_select: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: voice_select --dict DIR [--keep FILE[:FIELD]]... [--lines N] [--cover OUT.txt] POOL.txt "
        "SCRIPT.txt\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dict = nullptr;
    const char* cover = nullptr;
    std::vector<Source> kept;
    size_t limit = 100000;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--dict" && i + 1 < argc) {
            dict = argv[++i];
        } else if (option == "--keep" && i + 1 < argc) {
            Source s{argv[++i]};
            const size_t colon = s.path.rfind(':');
            if (colon != std::string::npos) {
                s.field = std::atoi(s.path.c_str() + colon + 1);
                s.path.resize(colon);
                if (s.field < 1)
                    return Usage();
            }
            kept.push_back(s);
        } else if (option == "--cover" && i + 1 < argc) {
            cover = argv[++i];
        } else if (option == "--lines" && i + 1 < argc) {
            const long n = std::atol(argv[++i]);
            if (n < 0)
                return Usage();
            limit = static_cast<size_t>(n);
        } else if (option.compare(0, 2, "--") == 0) {
            return Usage();
        } else {
            files.push_back(option);
        }
    }
    if (dict == nullptr || files.size() != 2)
        return Usage();
    std::snprintf(ttspath, sizeof ttspath, "%s/", dict);
    if (loadTTS() != 1)
        return 1;

    std::vector<Candidate> script;
    std::set<std::string> written;
    std::vector<bool> covered;
    covered.resize(kDiphoneNumbers, false);
    const auto add = [&](const std::string& text, const std::vector<SentencePhones>& sentences) {
        if (!written.insert(text).second)
            return;
        Candidate line{text, {}};
        for (const SentencePhones& s : sentences)
            for (int d : Diphones(s.phones.letters)) {
                covered[d] = true;
                line.diphones.push_back(d);
            }
        script.push_back(line);
    };
    int skipped = 0;
    for (const Source& source : kept) {
        std::vector<std::string> texts;
        if (!ReadTexts(source, &texts))
            return 1;
        for (const std::string& text : texts) {
            std::vector<SentencePhones> sentences;
            std::string problem;
            if (!FrontEndPhones(text, &sentences, &problem)) {
                std::fprintf(stderr, "voice_select: %s: \"%s\": %s\n", source.path.c_str(), text.c_str(),
                             problem.c_str());
                ++skipped;
                continue;
            }
            // The line as it is when the recorder can speak it, else the front end's sentences.
            const std::string line = Recordable(text);
            if (!line.empty()) {
                add(line, sentences);
                continue;
            }
            for (const SentencePhones& s : sentences) {
                const std::string sentence = Recordable(s.text);
                if (!sentence.empty())
                    add(sentence, {s});
                else
                    ++skipped;
            }
        }
    }
    const size_t keptLines = script.size();

    std::vector<std::string> pool;
    if (!ReadTexts(Source{files[0]}, &pool))
        return 1;
    std::vector<Candidate> candidates;
    std::set<std::string> seen;
    for (const std::string& text : pool) {
        std::vector<SentencePhones> sentences;
        std::string problem;
        if (!FrontEndPhones(text, &sentences, &problem))
            continue;
        for (const SentencePhones& s : sentences) {
            const std::string sentence = Recordable(s.text);
            if (!sentence.empty() && !written.count(sentence) && seen.insert(sentence).second)
                candidates.push_back(Candidate{sentence, Diphones(s.phones.letters)});
        }
    }
    std::vector<bool> poolDiphones(kDiphoneNumbers, false);
    for (const Candidate& c : candidates)
        for (int d : c.diphones)
            poolDiphones[d] = true;
    const std::vector<size_t> chosen = ChooseLines(candidates, &covered, limit);
    for (size_t index : chosen)
        script.push_back(candidates[index]);

    int poolTotal = 0, poolCovered = 0;
    for (int d = 0; d < kDiphoneNumbers; ++d) {
        poolTotal += poolDiphones[d];
        poolCovered += poolDiphones[d] && covered[d];
    }
    CloseDict();
    if (!WriteLines(files[1], script, {}))
        return 1;
    size_t coverLines = 0;
    if (cover != nullptr) {
        std::vector<bool> none(kDiphoneNumbers, false);
        std::vector<size_t> lines = ChooseLines(script, &none, script.size());
        std::sort(lines.begin(), lines.end());
        coverLines = lines.size();
        if (!WriteLines(cover, script, lines))
            return 1;
    }
    std::printf(
        "voice_select: %zu kept lines (%d texts unreadable), %zu of %zu pool sentences chosen; "
        "%d of the pool's %d diphones covered; %zu lines hold all the script's diphones\n",
        keptLines, skipped, chosen.size(), candidates.size(), poolCovered, poolTotal, coverLines);
    return 0;
}
