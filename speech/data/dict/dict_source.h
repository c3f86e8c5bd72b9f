// The dictionary's content gathered from the project's morpheme list, its hand-tagged corpus
// (which gives the frequencies) and seed nouns from a plain word list.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace OSAC {

class CDictionarySource {
public:
    // Rows "FORM ITEM ...": an item is a tag name ("vb"), a tag with its irregular mark ("vb:b"),
    // a reading "R:READING/TAG" or a split "P<l><r>:FORM/TAG<mark>..." ("F" forced).
    bool ReadList(const std::string& path, std::string* error);
    // Rows "WORD<TAB>FORM/TAG+FORM/TAG...": counts each morpheme and adds it where missing.
    bool ReadCorpus(const std::string& path, std::string* error);
    // Nouns of a word list ("WORD/FLAGS" rows): words whose "WORD하다" is also listed; at most
    // `limit` new keys. Returns the number added.
    int AddSeedNouns(const std::string& path, int limit);
    // Key letters -> content text, with the frequencies scaled to the tag counts; false (and
    // the reason) when a record does not fit.
    bool Contents(std::map<std::string, std::string>* contents, std::string* error) const;

private:
    struct STagged {
        char tag;
        char irr;
    };
    struct SEntry {
        std::vector<STagged> tagged;
        std::vector<std::string> others;  // finished R, P and F items
    };
    bool AddRow(const std::string& form, const std::vector<std::string>& items, std::string* error);
    bool AddItem(SEntry* entry, const std::string& item, std::string* error);
    SEntry& Entry(const std::string& letters);

    std::map<std::string, SEntry> m_entries;
    std::map<std::pair<std::string, char>, int> m_counts;  // corpus counts per key and tag
};

}  // namespace OSAC
