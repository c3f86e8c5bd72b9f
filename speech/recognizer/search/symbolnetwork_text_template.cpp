// The line-oriented grammar template and its superword file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "search/dictionary.h"
#include "search/filetokenizer.h"
#include "search/stringtokenizer.h"
#include "search/symbolnetwork.h"
#include "search/wnode.h"

namespace {
// Carriage return counts as a blank, so a line that still ends in "\r" gives the same last word as
// one that doesn't.
char const* const kBlanks = " \t\r\n";

// One token of a template line: a word's entry, or the name of a lexicon.
struct TemplateToken {
    // Null marks a lexicon token, whose name is then held below without its angle brackets; for a
    // word the string stays empty.
    dic_entry* word;
    std::string lexicon;
};
}  // namespace

// Stores definitions in the dictionary and keeps the text of the accepted ones in m_superWords.
// Only an absent dictionary or an unopened file gives false; a skipped line doesn't.
bool SymbolNetwork::loadSuperWord(char const* file) {
    if (!m_pDictionary)
        return false;
    m_superWords = "";
    FileTokenizer superwords;
    if (!superwords.open(file, "#"))
        return false;
    while (char const* line = superwords.next("\n")) {
        std::string text(line);
        std::size_t nameStart = text.find_first_not_of(kBlanks);
        if (nameStart == std::string::npos) {
            // Lines are split at "\n" alone, so an empty line with a CRLF ending arrives as "\r"
            // and passes silently. One holding spaces or tabs is reported.
            if (text.find_first_not_of('\r') != std::string::npos)
                std::fprintf(stderr, "Superword line without a name skipped in %s\n", file);
            continue;
        }
        std::size_t nameEnd = text.find_first_of(kBlanks, nameStart);
        // Without a blank after the name, nameEnd is npos and the oversized length simply takes
        // the rest of the text.
        std::string name = text.substr(nameStart, nameEnd - nameStart);
        // The first definition wins, and a name that is already a plain dictionary word can't
        // become a superword here.
        if (m_pDictionary->lookup(name.c_str()))
            continue;
        std::string definition = nameEnd == std::string::npos ? std::string() : text.substr(nameEnd + 1);
        if (!definition.empty() && definition.back() == '\r')
            definition.pop_back();
        if (!m_pDictionary->addSW(name.c_str(), definition.c_str())) {
            std::fprintf(stderr, "Superword refused: %s\n", name.c_str());
            continue;
        }
        NString item;
        m_superWords += item.printf("%s\t%s\n", name.c_str(), definition.c_str());
    }
    superwords.close();
    return true;
}

bool SymbolNetwork::loadFromTemplateFile(char const* file) {
    if (!m_pDictionary || !m_pLeaf)
        return false;
    FileTokenizer lines;
    if (!lines.open(file, "#"))
        return false;
    dic_entry* rootEntry = m_pDictionary->addSW("_ROOT", nullptr);
    if (!rootEntry)
        return false;
    WNode* root = new WNode(rootEntry, WNode::TYPE_ROOT);
    // The slot is null on the first load, which delete accepts. On a later load the earlier root
    // is deleted before the new one takes its place.
    WNode*& held = m_treeMap[rootEntry->name];
    delete held;
    held = root;
    m_pRoot = root;
    setTemplateDirectory(file);
    m_bFileMissing = false;

    while (char const* line = lines.next("\r\n")) {
        // The whole line is checked before the graph is touched: a refused token skips it.
        std::vector<TemplateToken> tokens;
        StringTokenizer split;
        split.init(line);
        bool refused = false;
        while (char const* token = split.next(kBlanks)) {
            std::size_t length = std::strlen(token);
            // A lone "<" is too short and counts as a word, while "<>" gets in with an empty name
            // and is refused below.
            if (length >= 2 && token[0] == '<' && token[length - 1] == '>') {
                std::string name(token + 1, length - 2);
                if (name.empty() || !makeKey(nullptr, name.c_str())) {
                    std::fprintf(stderr, "Lexicon token %s refused: line skipped in %s\n", token, file);
                    refused = true;
                    break;
                }
                tokens.push_back({nullptr, name});
                continue;
            }
            dic_entry* word = m_pDictionary->add(token);
            if (!word) {
                std::fprintf(stderr, "Word refused: %s (line skipped in %s)\n", token, file);
                refused = true;
                break;
            }
            tokens.push_back({word, std::string()});
        }
        if (refused)
            continue;

        WNode* node = root;
        for (TemplateToken const& token : tokens) {
            if (token.word) {
                node = node->addChild(token.word);
                continue;
            }
            // A known lexicon is linked again without rereading its file. After "call <names> now"
            // and "phone <names> later" both words hang below one exit, so "call john later" is
            // accepted too.
            CNode* lexicon = findIn(m_lexiconMap, token.lexicon.c_str());
            if (!lexicon) {
                dic_entry* entry = m_pDictionary->addSW(token.lexicon.c_str(), nullptr);
                if (!entry) {
                    // Earlier tokens of the line are in the graph by now; the null node keeps them
                    // from being closed as a phrase.
                    node = nullptr;
                    break;
                }
                lexicon = makeLexicon(entry);
                node->addChild(lexicon);
                readLexiconFile(lexicon, resolvePath(token.lexicon.c_str(), true).pointer());
            } else {
                node->addChild(lexicon);
            }
            // The path goes on from the exit node, so the next token follows whichever word of the
            // lexicon was taken.
            node = lexicon->end;
        }
        if (!node)
            continue;
        // A line without tokens never leaves the root, so the root itself becomes a phrase end and
        // the empty sentence is accepted.
        node->setPhraseEnd();
        node->addChild(m_pLeaf);
    }
    lines.close();
    // False tells of a lexicon file that couldn't be opened; the tree is built and usable even
    // then.
    return !m_bFileMissing;
}
