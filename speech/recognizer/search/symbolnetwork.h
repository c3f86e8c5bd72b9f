#pragma once
// The lexicon search network, its lexicon side: the trees, named lexicons, base grammars and the
// sentence-end leaf over the entries of one Dictionary, the lexicon operations that change them
// between searches, and the text and XML grammar templates that build them. Bad input never ends
// the process: a message is printed, the operation answers false and loaders go on where they can.
#include <cstring>
#include <map>

#include "base/nstring.h"

class CNode;
class Dictionary;
class PhonoMap;
class TiXmlNode;
class WNode;
struct dic_entry;

struct ltstr {
    bool operator()(char const* a, char const* b) const { return std::strcmp(a, b) < 0; }
};

class SymbolNetwork {
public:
    // Longest key ("L:", "G:" or "T:" and the name) that a name operation accepts.
    static constexpr unsigned int MAX_KEY = 255;

    SymbolNetwork();
    SymbolNetwork(Dictionary* dictionary, PhonoMap* phonoMap);
    ~SymbolNetwork();
    SymbolNetwork(SymbolNetwork const&) = delete;
    SymbolNetwork& operator=(SymbolNetwork const&) = delete;

    void setPhonoMap(PhonoMap* phonoMap) { m_pPhonoMap = phonoMap; }
    bool setDictionary(Dictionary* dictionary);
    bool read(char const*) { return true; }
    bool write(char const*) { return true; }

    bool loadDictionary(char const* file);
    bool loadSuperWord(char const* file);
    bool loadFromTemplateFile(char const* file);
    bool loadFromXMLTemplateFile(char const* file);

    bool changeRoot(char const* name);
    CNode* findLexicon(char const* name);
    CNode* findBaseGrammar(char const* name);
    bool createLexicon(char const* name);
    // Refused while a tree, a base grammar or another lexicon still links the lexicon.
    bool destroyLexicon(char const* name);
    bool resetLexicon(char const* name);
    // A null file reads the lexicon's registered default file.
    bool syncLexicon(char const* name, char const* file);
    bool addWord2Lexicon(char const* name, char const* words, char const* definition);
    void registerDefaultLexFile(char const* name, char const* file);

    WNode* currentRoot() const { return m_pRoot; }
    WNode* leaf() const { return m_pLeaf; }
    Dictionary* dictionary() const { return m_pDictionary; }
    PhonoMap* phonoMap() const { return m_pPhonoMap; }
    // The superword definitions that the template loaders read, for the N-best rescorer.
    NString const& superWords() const { return m_superWords; }

    void RegisterLexicon(TiXmlNode* node);
    void RegisterSuperword(TiXmlNode* node);
    void RegisterBaseGrammar(TiXmlNode* node);
    void RegisterTree(TiXmlNode* node);
    WNode* TraverseNode(TiXmlNode* node, WNode* from);

private:
    typedef std::map<char const*, CNode*, ltstr> CNodeMap;

    template <class Map>
    static typename Map::mapped_type findIn(Map const& map, char const* key) {
        if (!key)
            return nullptr;
        auto found = map.find(key);
        return found == map.end() ? nullptr : found->second;
    }
    // The full key in the name buffer ("L:name" unless the name carries the prefix), or null
    // after a message when it would pass MAX_KEY characters.
    char const* makeKey(char const* prefix, char const* name);
    // A new lexicon node with its exit under the entry's name; the lexicon node is the result.
    CNode* makeLexicon(dic_entry* entry);
    // Reads a lexicon file into a lexicon: every line a phrase from the lexicon node to its exit.
    bool readLexiconFile(CNode* lexicon, char const* path);
    // Walks the words of one phrase down from a node, adding the words that the dictionary lacks
    // (`added` tells); null after a message when a word is refused, the graph then unchanged.
    WNode* addPhrase(WNode* from, char const* words, bool* added);
    // The file next to the last template unless the name is absolute.
    NString resolvePath(char const* name, bool colonAnywhere) const;
    // The directory part of a template path, up to its last "/" or "\\"; none without either.
    void setTemplateDirectory(char const* file);
    bool isLinked(CNode const* lexicon) const;
    void releaseGraph();
    void appendXmlSuperword(char const* tag, char const* definition);
    // One path through the children in order; null once a step fails.
    WNode* walkChildren(TiXmlNode* parent, WNode* from);
    // The name of an XML reference: its tag attribute, else the text of its first child.
    char const* referenceName(TiXmlNode* node, TiXmlNode** position);

    char m_nameBuffer[MAX_KEY + 1];
    Dictionary* m_pDictionary = nullptr;
    PhonoMap* m_pPhonoMap = nullptr;
    WNode* m_pRoot = nullptr;
    WNode* m_pLeaf = nullptr;
    char* m_pTemplateDir = nullptr;
    CNodeMap m_grammarMap;
    std::map<char const*, WNode*, ltstr> m_treeMap;
    CNodeMap m_lexiconMap;
    CNodeMap m_exitMap;
    std::map<char const*, char*, ltstr> m_defaultFileMap;
    NString m_superWords;
    // Set when a lexicon file could not be opened during a load: the load then fails.
    bool m_bFileMissing = false;
};
