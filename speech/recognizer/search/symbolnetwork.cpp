/*
 * Builds and edits the graph of trees, grammars and lexicons over the entries of one dictionary.
 * setDictionary() has to succeed before lexicons can be created, since it supplies the entries and
 * the leaf. A lexicon is a pair of nodes, and each phrase added to it runs from the lexicon node
 * through its words to the shared exit. Operations by name build their key in one member buffer,
 * so a key lasts only until the next such operation.
 */
#include "search/symbolnetwork.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "search/dictionary.h"
#include "search/filetokenizer.h"
#include "search/stringtokenizer.h"
#include "search/wnode.h"

namespace {
char const* const kWordDelimiters = " \t\r\n";
}

SymbolNetwork::SymbolNetwork() {
    m_nameBuffer[0] = '\0';
}

// The delegated constructor has set all members first, so the release inside setDictionary meets
// null pointers and empty maps. A failure there shows only as a null leaf().
SymbolNetwork::SymbolNetwork(Dictionary* dictionary, PhonoMap* phonoMap) : SymbolNetwork() {
    m_pPhonoMap = phonoMap;
    setDictionary(dictionary);
}

SymbolNetwork::~SymbolNetwork() {
    releaseGraph();
}

// Word nodes go first, while every shared node they link is still alive; then the shared nodes,
// whose child lists are empty by then.
void SymbolNetwork::releaseGraph() {
    for (auto& tree : m_treeMap)
        tree.second->FreeChildren();
    for (CNodeMap* map : {&m_grammarMap, &m_lexiconMap, &m_exitMap})
        for (auto& node : *map)
            node.second->FreeChildren();
    for (auto& tree : m_treeMap)
        delete tree.second;
    for (CNodeMap* map : {&m_grammarMap, &m_lexiconMap, &m_exitMap}) {
        for (auto& node : *map)
            delete node.second;
        map->clear();
    }
    m_treeMap.clear();
    for (auto& file : m_defaultFileMap)
        delete[] file.second;
    m_defaultFileMap.clear();
    // The leaf is in none of the maps, so it is freed on its own.
    delete m_pLeaf;
    m_pLeaf = nullptr;
    // The root was one of the trees just deleted; a search refuses to start on a null root.
    m_pRoot = nullptr;
    delete[] m_pTemplateDir;
    m_pTemplateDir = nullptr;
}

// Every node carries an entry of the dictionary it was built from, so a new dictionary starts
// an empty network.
bool SymbolNetwork::setDictionary(Dictionary* dictionary) {
    // The old graph goes even when the new dictionary is null or refuses the leaf entry. The
    // template directory and the default files go with it.
    releaseGraph();
    m_superWords = "";
    m_pDictionary = dictionary;
    if (!dictionary)
        return false;
    dic_entry* leaf = dictionary->addSW("_LEAF", nullptr);
    if (!leaf)
        return false;
    m_pLeaf = new WNode(leaf, WNode::TYPE_LEAF);
    return true;
}

bool SymbolNetwork::loadDictionary(char const* file) {
    return m_pDictionary && m_pDictionary->read(file);
}

// The result points into m_nameBuffer and is overwritten by the next call. A name that already
// starts with the prefix is taken as it is, so "L:digits" and "digits" give the same key.
char const* SymbolNetwork::makeKey(char const* prefix, char const* name) {
    if (!name)
        return nullptr;
    std::size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    if (prefixLength && std::strncmp(name, prefix, prefixLength) == 0)
        prefixLength = 0;
    // The prefix counts towards the limit: with "L:" a bare name may have 253 characters. The
    // buffer has one more place for the terminator.
    if (prefixLength + std::strlen(name) > MAX_KEY) {
        std::fprintf(stderr, "Name refused: more than %u characters (%.32s...)\n", MAX_KEY, name);
        return nullptr;
    }
    std::snprintf(m_nameBuffer, sizeof m_nameBuffer, "%s%s", prefixLength ? prefix : "", name);
    return m_nameBuffer;
}

bool SymbolNetwork::changeRoot(char const* name) {
    // An unknown name leaves the current root in force. A refused key arrives here as null, which
    // findIn answers with null.
    WNode* root = findIn(m_treeMap, makeKey("T:", name));
    if (!root) {
        std::fprintf(stderr, "There is no root node (%s)\n", name ? name : "");
        return false;
    }
    m_pRoot = root;
    return true;
}

CNode* SymbolNetwork::findLexicon(char const* name) {
    return findIn(m_lexiconMap, makeKey("L:", name));
}

CNode* SymbolNetwork::findBaseGrammar(char const* name) {
    return findIn(m_grammarMap, makeKey("G:", name));
}

// Both nodes carry the same entry, so one name finds the lexicon node in one map and its exit in
// the other. The maps store the pointer and not the text, so the key is the entry's name and not
// the shared buffer.
CNode* SymbolNetwork::makeLexicon(dic_entry* entry) {
    CNode* lexicon = new CNode(entry, WNode::TYPE_LEXICON);
    CNode* exit = new CNode(entry, WNode::TYPE_EXIT);
    lexicon->end = exit;
    m_lexiconMap[entry->name] = lexicon;
    m_exitMap[entry->name] = exit;
    return lexicon;
}

bool SymbolNetwork::createLexicon(char const* name) {
    char const* key = makeKey("L:", name);
    // An existing lexicon is never replaced, because grammars may already link its node.
    if (!key || !m_pDictionary || findIn(m_lexiconMap, key))
        return false;
    dic_entry* entry = m_pDictionary->addSW(key, nullptr);
    if (!entry)
        return false;
    makeLexicon(entry);
    return true;
}

// True when any node outside the lexicon's own phrases links its lexicon node: releasing it
// would leave that parent pointing at freed memory.
bool SymbolNetwork::isLinked(CNode const* lexicon) const {
    std::vector<WNode const*> open;
    for (auto const& tree : m_treeMap)
        open.push_back(tree.second);
    for (CNodeMap const* map : {&m_grammarMap, &m_lexiconMap, &m_exitMap})
        for (auto const& node : *map)
            if (node.second != lexicon && node.second != lexicon->end)
                open.push_back(node.second);
    // Nodes are marked when they are queued, so shared nodes are visited once and cycles through
    // lexicons end.
    std::unordered_set<WNode const*> seen(open.begin(), open.end());
    while (!open.empty()) {
        WNode const* node = open.back();
        open.pop_back();
        for (WNode const* child : node->children()) {
            if (child == lexicon)
                return true;
            if (seen.insert(child).second)
                open.push_back(child);
        }
    }
    return false;
}

bool SymbolNetwork::destroyLexicon(char const* name) {
    char const* key = makeKey("L:", name);
    CNode* lexicon = findIn(m_lexiconMap, key);
    if (!lexicon)
        return false;
    if (isLinked(lexicon)) {
        std::fprintf(stderr, "Lexicon %s is still used by a grammar: not destroyed\n", key);
        return false;
    }
    // Once both map entries are gone the exit is reachable only through the lexicon node, so it is
    // fetched before that node is deleted.
    WNode* exit = lexicon->end;
    m_lexiconMap.erase(lexicon->entry()->name);
    m_exitMap.erase(lexicon->entry()->name);
    delete lexicon;
    exit->FreeChildren();
    delete exit;
    return true;
}

bool SymbolNetwork::resetLexicon(char const* name) {
    CNode* lexicon = findLexicon(name);
    if (!lexicon)
        return false;
    // Only the phrases go. The lexicon node and its exit stay in place, so grammars that link them
    // remain valid.
    lexicon->FreeChildren();
    return true;
}

NString SymbolNetwork::resolvePath(char const* name, bool colonAnywhere) const {
    // With colonAnywhere any colon makes the name absolute; without it only a colon in second
    // place does, as in "c:lex". The test of name[0] keeps an empty name from being read beyond
    // its terminator.
    bool absolute = name[0] == '/' ||
                    (colonAnywhere ? std::strchr(name, ':') != nullptr : name[0] != '\0' && name[1] == ':');
    if (!m_pTemplateDir || absolute)
        return NString(name);
    NString path(m_pTemplateDir);
    path += NString("/");
    path += NString(name);
    return path;
}

// Without any words the result is `from` itself, and a caller then links the lexicon straight to
// its exit. `added` is only ever set to true, so the caller initialises it.
WNode* SymbolNetwork::addPhrase(WNode* from, char const* words, bool* added) {
    // All words first, so that a refused word leaves no half phrase in the graph.
    std::vector<dic_entry*> entries;
    StringTokenizer tokens;
    tokens.init(words ? words : "");
    while (char const* word = tokens.next(kWordDelimiters)) {
        dic_entry* entry = m_pDictionary->lookup(word);
        if (!entry) {
            entry = m_pDictionary->add(word);
            if (entry && added)
                *added = true;
        }
        if (!entry) {
            std::fprintf(stderr, "Word refused: %s (phrase skipped)\n", word);
            return nullptr;
        }
        entries.push_back(entry);
    }
    for (dic_entry* entry : entries)
        from = from->addChild(entry);
    return from;
}

bool SymbolNetwork::readLexiconFile(CNode* lexicon, char const* path) {
    FileTokenizer file;
    if (!file.open(path, nullptr)) {
        m_bFileMissing = true;
        return false;
    }
    while (char const* line = file.next("\r\n")) {
        std::string phrase(line);
        // A line with a refused word is skipped and reading goes on, so true means that the file
        // was opened, not that every line was taken.
        if (WNode* last = addPhrase(lexicon, phrase.c_str(), nullptr))
            last->addChild(lexicon->end);
    }
    file.close();
    return true;
}

bool SymbolNetwork::syncLexicon(char const* name, char const* file) {
    CNode* lexicon = findLexicon(name);
    if (!lexicon)
        return false;
    // The old phrases go before the file is known: without a file, or with one that does not open,
    // the lexicon stays empty.
    lexicon->FreeChildren();
    if (!file)
        file = findIn(m_defaultFileMap, lexicon->entry()->name);
    if (!file)
        return false;
    // The temporary path lives until the call has returned, so its pointer holds for the whole
    // read.
    return readLexiconFile(lexicon, resolvePath(file, false).pointer());
}

bool SymbolNetwork::addWord2Lexicon(char const* name, char const* words, char const* definition) {
    CNode* lexicon = findLexicon(name);
    if (!lexicon) {
        std::printf("LexTag: %s\n", name ? name : "");
        return false;
    }
    bool added = false;
    WNode* last = nullptr;
    // Without a definition the words form a phrase, one node each. With one, the whole string
    // names a single superword, and an entry that exists already is used without looking at the
    // new definition.
    if (!definition) {
        last = addPhrase(lexicon, words, &added);
    } else if (words) {
        dic_entry* entry = m_pDictionary->lookup(words);
        if (!entry) {
            entry = m_pDictionary->addSW(words, definition);
            added = entry != nullptr;
        }
        if (entry)
            last = lexicon->addChild(entry);
        else
            std::fprintf(stderr, "Superword refused: %s\n", words);
    }
    if (last)
        last->addChild(lexicon->end);
    // This does not depend on `last`: a phrase refused at its third word may already have added
    // the first two.
    if (added)
        m_pDictionary->makeGML();
    return last != nullptr;
}

void SymbolNetwork::registerDefaultLexFile(char const* name, char const* file) {
    CNode* lexicon = findLexicon(name);
    if (!lexicon || !file)
        return;
    // A first registration creates a null entry here, on which delete[] does nothing; a later one
    // replaces the earlier path.
    char*& held = m_defaultFileMap[lexicon->entry()->name];
    delete[] held;
    held = new char[std::strlen(file) + 1];
    std::strcpy(held, file);
}

void SymbolNetwork::setTemplateDirectory(char const* file) {
    delete[] m_pTemplateDir;
    m_pTemplateDir = nullptr;
    char const* slash = std::strrchr(file, '/');
    char const* backslash = std::strrchr(file, '\\');
    // The later of the two separators ends the directory; with no "/" the backslash is taken,
    // which may be null too.
    if (!slash || (backslash && backslash > slash))
        slash = backslash;
    if (!slash)
        return;
    // The separator is kept: for "lex/main.txt" the slash is at 3, so the 4 characters "lex/" are
    // copied.
    std::size_t length = static_cast<std::size_t>(slash - file) + 1;
    m_pTemplateDir = new char[length + 1];
    std::memcpy(m_pTemplateDir, file, length);
    m_pTemplateDir[length] = '\0';
}
