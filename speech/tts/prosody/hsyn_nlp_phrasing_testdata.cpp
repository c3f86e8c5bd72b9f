/*
 * Builds the sentence records the phrasing tests work on and scores the phrasing against a table
 * of expected breaks. HandRecord fills a record from words and tags without the engine, and
 * MorphemeRecord builds on it to give each morpheme its own text. PhrasedRecord runs the tagger
 * and the phrasing instead, and PhrasingShare calls it for each case of the table. Text is UTF-8
 * on the test side and Johab inside the record, so it is converted on the way in and again before
 * a comparison.
 */
#include "hsyn_nlp_phrasing_testdata.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_phrasing.h"

std::unique_ptr<SENTENCE> HandRecord(const std::vector<HandWord>& words) {
    // The parentheses value-initialise the record; CodeNum and nNumberOfSyllables below count up
    // from that start.
    std::unique_ptr<SENTENCE> s(new SENTENCE());
    s->nNumberOfWords = static_cast<short>(words.size());
    for (size_t w = 0; w < words.size(); ++w) {
        POSTAG& pt = s->PT[w];
        const std::string johab = Utf8ToJohab(words[w].text);
        std::snprintf(pt.WORD, sizeof pt.WORD, "%s", johab.c_str());
        std::snprintf(pt.WORD_SORI, sizeof pt.WORD_SORI, "%s", johab.c_str());
        std::stringstream tags(words[w].tags);
        std::string tag;
        // Tags beyond WORD_MORPHEMES are dropped, and an empty tag string leaves the word without
        // morphemes.
        while (std::getline(tags, tag, '+') && pt.CodeNum < WORD_MORPHEMES) {
            std::snprintf(pt.Code_A[pt.CodeNum], sizeof pt.Code_A[0], "%s", tag.c_str());
            // Each morpheme gets the text of the whole word: both NC and JCS of 로봇이 hold 로봇이. Use
            // MorphemeRecord where a rule depends on the morpheme's own text.
            std::snprintf(pt.Code_W[pt.CodeNum], sizeof pt.Code_W[0], "%s", johab.c_str());
            pt.CodeNum++;
        }
        pt.BI = words[w].bi;
        SWORD& word = s->Word[w];
        // A Hangul syllable takes two bytes in Johab, so a single one-byte mark at the end is cut
        // off: 멈췄다. has 7 bytes, of which 6 are kept and count as 3 syllables.
        const size_t even = johab.size() - johab.size() % 2;
        std::memcpy(word.pcHan2ByteCode, johab.data(), even);
        word.wLen = static_cast<short>(even);
        AnalSyl(word.pcHan2ByteCode, word.wLen, word.pcHan3ByteCode);
        s->nNumberOfSyllables = static_cast<short>(s->nNumberOfSyllables + word.wLen / 2);
    }
    return s;
}

std::unique_ptr<SENTENCE> MorphemeRecord(const std::string& morphemes) {
    std::stringstream parts(morphemes);
    std::string part, text;
    std::vector<std::pair<std::string, std::string>> list;
    while (std::getline(parts, part, '+')) {
        // Splits at the last slash, so the text itself may contain one; each part needs a slash
        // before its tag.
        const size_t slash = part.rfind('/');
        list.emplace_back(Utf8ToJohab(part.substr(0, slash)), part.substr(slash + 1));
        text += part.substr(0, slash);
    }
    // The joined text has to be complete before the record is built, which is why the morphemes
    // wait in a list.
    std::unique_ptr<SENTENCE> s = HandRecord({{text, "", 2}});
    POSTAG& pt = s->PT[0];
    pt.CodeNum = 0;
    for (const auto& [johab, tag] : list) {
        std::snprintf(pt.Code_W[pt.CodeNum], sizeof pt.Code_W[0], "%s", johab.c_str());
        std::snprintf(pt.Code_A[pt.CodeNum], sizeof pt.Code_A[0], "%s", tag.c_str());
        pt.CodeNum++;
    }
    return s;
}

std::unique_ptr<SENTENCE> PhrasedRecord(const std::string& utf8) {
    std::unique_ptr<SENTENCE> s(new SENTENCE());
    // Tagging comes first because the phrasing reads the words and tags it leaves in the record.
    GetPosTagging(Utf8ToJohab(utf8).c_str(), s.get());
    GetIPInfo(s.get());
    return s;
}

std::string LastTagOf(const POSTAG& pt) {
    // A word without morphemes gives an empty string instead of reading index -1.
    return pt.CodeNum > 0 ? pt.Code_A[pt.CodeNum - 1] : "";
}

std::string TagsOf(const POSTAG& pt) {
    std::string tags;
    for (int i = 0; i < pt.CodeNum; ++i)
        tags += (i ? "+" : "") + std::string(pt.Code_A[i]);
    return tags;
}

std::string PhrasingShare(const std::string& path, int* cases, int* exact) {
    std::ifstream in(path);
    std::string line, missed;
    *cases = *exact = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::stringstream fields(line);
        std::string sentence, word, expected;
        std::getline(fields, sentence, '\t');
        std::getline(fields, word, '\t');
        std::getline(fields, expected, '\t');
        ++*cases;
        const std::unique_ptr<SENTENCE> s = PhrasedRecord(sentence);
        // The opening bracket doubles as the "not found yet" mark, so the first matching word wins
        // when a word occurs twice.
        std::string got = "(no such word)", phrased;
        for (int w = 0; w < s->nNumberOfWords; ++w) {
            const std::string text = JohabToUtf8(s->PT[w].WORD);
            phrased += text + "/" + TagsOf(s->PT[w]) + "/" + std::to_string(s->PT[w].BI) + " ";
            // The tag corrections may have added a comma to the word, so the table can name it
            // without one.
            if ((text == word || text == word + ",") && got[0] == '(')
                got = std::to_string(s->PT[w].BI);
        }
        // Compared as text: the break field must be the bare number, with no trailing blank.
        if (got == expected)
            ++*exact;
        else
            missed += sentence + "\t" + word + "\t" + expected + " (got " + got + ": " + phrased + ")\n";
    }
    return missed;
}
