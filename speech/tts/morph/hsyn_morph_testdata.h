// The dictionary that the build wrote, loaded as the engine's, and copies of it in a temporary
// data folder for tests that damage them.
#pragma once

#include <string>
#include <vector>

#include "testing/temp_folder.h"

// Points the data folder at the built dictionary and loads it; false when that fails.
bool LoadBuiltDictionary();
// The keys of the built dictionary (keys.txt), in index order.
std::vector<std::string> BuiltKeys();
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

class TestDataFolder {
public:
    // A temporary folder holding copies of the built dictionary files.
    TestDataFolder();
    std::string File(const char* name) const { return m_dir + name; }
    const std::string& Dir() const { return m_dir; }
    // Makes the folder the engine's data folder.
    void Select() const;

private:
    test_support::CTempFolder m_oFolder{"ttsdict"};
    std::string m_dir;  // the folder with a separator at its end
};

// Text between UTF-8 and the analyser's forms (empty when it does not convert).
std::string Utf8ToCp949(const std::string& utf8);
std::string Cp949ToUtf8(const std::string& cp949);
std::string JohabToUtf8(const std::string& johab);
// UTF-8 text as the tagger reads it: Hangul in Johab, ASCII as itself.
std::string Utf8ToJohab(const std::string& utf8);

struct MAContext;
// A fresh analysis context (large: on the heap).
MAContext* NewContext();
// The analyses of a word (UTF-8), best first, as "FORM/TAG+..." in UTF-8.
std::vector<std::string> Analyses(const std::string& word, MAContext* context, int max = 100);

// The table of robot words (WORD<TAB>FORM/CLASS+...): how many words, how many have the expected
// morphemes (forms and tag classes) among their ten best analyses and how many as the best;
// returns the words that miss.
std::string RobotWordShares(const std::string& path, MAContext* context, int* words, int* among, int* best);
