#pragma once
// The lexicon search network, its lexicon side: the trees, named lexicons, base grammars and the
// sentence-end leaf over the entries of one Dictionary, the lexicon operations that change them
// between searches, and the text and XML grammar templates that build them. Bad input never ends
// the process: a message is printed, the operation answers false and loaders go on where they can.
// The search side aligns a recognised phone string against the current tree best first and keeps
// the N best phrases.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/nstring.h"
#include "search/symbolmap.h"

class CNode;
class Dictionary;
class PhonoMap;
class PQNode;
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

    // One complete search of n recognised symbols keeping at most nbest phrases: the best score,
    // or kNoScore when no phrase was found. A symbol outside the confusion map, a map without
    // "!ENTER", "!EXIT" or "sil", no tree root or an nbest below 1 give no result.
    float search(IDX_TYPE const* rec, int n, int nbest);
    // One line per kept phrase, best first: "!ENTER w1 - w2 !EXIT :: w1 w2 [score]".
    NString getResults() const;

    void BestFS(WNode* root);
    // As BestFS, but follows single-child chains at once and queues only a node's close children.
    void BestFS2(WNode* root);
    // Aligns a word's pronunciation lattice from `start` on, updating the column in place; the
    // best end position, or -1 when the word is pruned.
    short SearchWord(WNode* word, float* column, short start);
    // Advances the column by one reference symbol inside the window [start, K].
    void DP1Align(IDX_TYPE ref, float* column, short start);
    // A counted pronunciation (its length first) over the whole string, nothing cut off.
    bool DPAlign(IDX_TYPE const* pron, int length, float* column, short start);
    void ProcessPhoneme(char const* name, float* column, short start);
    void UpdateNBestResults(float score, std::vector<char const*> const& words);
    short getBestExpPos(float const* column, short start) const;
    float getExpScore(float const* column, short start) const;
    bool isPrun(float score) const;
    bool isPrun(float const* column, short start) const;
    short getBoundaryPos(float const* column, short start) const;

    // The most negative finite score: "no score".
    static constexpr float kNoScore = -3.4028235e38f;

private:
    struct Result {
        float score;
        std::string text;
    };
    class NodeQueue;

    // The shared walk of BestFS and BestFS2.
    void bestFirst(WNode* root, bool followChains);
    // Scores the children of a taken queue node into the child queue; false after an unsupported
    // node type.
    bool expand(PQNode& node, NodeQueue& children, bool followChains);
    // Queues a scored child, or with followChains expands a child of one child at once.
    bool enqueue(WNode* child, float score, std::vector<float>& column, short start,
                 std::vector<char const*> words, NodeQueue& children, bool followChains);
    // The alignment of one reference symbol over [start, end] with no cut-off entries.
    void alignStep(IDX_TYPE ref, float* column, int start, int end);
    // The lattice walk of SearchWord in one unit width; false when the word was pruned.
    template <class T>
    bool walkLattice(NString const& data, unsigned int nullSymbol, float* column, short start);
    // The position in [start, end] with the best column entry plus E (the first on ties).
    int bestPosition(float const* column, int start, int end) const;
    void clearResults();
    // The alignment members work only inside a search, over its string and estimates.
    bool searching() const { return m_pRec != nullptr && !m_E.empty(); }
    // False when the string holds a symbol outside the map's recognised phones, or (with the
    // map's message) the map lacks a reference symbol the search aligns.
    bool checkSymbols(IDX_TYPE const* rec, int n);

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

    // The search state of the last search; K is n except while an inner word is aligned.
    int m_nNBest = 0;
    std::vector<std::unique_ptr<Result>> m_results;
    float m_threshold = kNoScore;
    short m_K = 0;
    int m_nRec = 0;
    IDX_TYPE const* m_pRec = nullptr;
    std::vector<float> m_E;
    std::vector<float> m_B;
    IDX_TYPE m_enter = kNoSymbol;
    IDX_TYPE m_exit = kNoSymbol;
    IDX_TYPE m_sil = kNoSymbol;
};
