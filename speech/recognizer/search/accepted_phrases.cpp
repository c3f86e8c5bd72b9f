/*
 * Lists the phrases of a search tree by walking it depth first from the current root. The
 * superword text is parsed into a map of definitions, from which an expander derives and caches
 * the word sequences of each word met. The walk pushes those words on one shared stack, goes on to
 * the children and takes them off again, writing a phrase at each leaf. It keeps a reference to
 * the expander, which must outlive it. Where a limit is reached, the result is cut short without a
 * message.
 */
#include "search/accepted_phrases.h"

#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

#include "search/dictionary.h"
#include "search/symbolnetwork.h"
#include "search/wnode.h"

namespace {
typedef std::vector<std::string> Words;
typedef std::vector<Words> Sequences;

// Keeps expansions and walks bounded whatever the grammar: superwords inside superwords, long
// alternations and diamond-shaped graphs.
constexpr int kMaxSuperwordDepth = 8;
constexpr std::size_t kMaxSequences = 4096;
constexpr std::size_t kMaxVisitsOnPath = 2;
constexpr std::size_t kMaxSteps = 1000000;

// The definitions in the superword text: "name<TAB>definition" lines from a superword file,
// "tag definition" items joined by " \n " (a backslash and n) from an XML template.
std::map<std::string, std::string> superwordDefinitions(char const* text) {
    std::string all(text ? text : "");
    // The four characters blank, backslash, n, blank become one line break, so both kinds of text
    // can be read line by line below.
    for (std::size_t at; (at = all.find(" \\n ")) != std::string::npos;)
        all.replace(at, 4, "\n");
    std::map<std::string, std::string> definitions;
    std::istringstream lines(all);
    for (std::string line; std::getline(lines, line);) {
        std::size_t nameStart = line.find_first_not_of(" \t\r");
        if (nameStart == std::string::npos)
            continue;
        std::size_t nameEnd = line.find_first_of(" \t\r", nameStart);
        std::string name = line.substr(nameStart, nameEnd - nameStart);
        // emplace() keeps the first definition of a repeated name. A name alone on its line gets
        // an empty definition, which expand() turns into one empty sequence, so the word adds
        // nothing to a phrase.
        definitions.emplace(name, nameEnd == std::string::npos ? std::string() : line.substr(nameEnd + 1));
    }
    return definitions;
}

class Expander {
public:
    explicit Expander(std::map<std::string, std::string> definitions)
        : m_definitions(std::move(definitions)) {}

    // The word sequences of one word: itself, or its definition's when it is a superword.
    Sequences const& of(std::string const& word) {
        auto held = m_cache.find(word);
        if (held != m_cache.end())
            return held->second;
        // Callers keep this reference while they ask for further words, so the cache must be a
        // container whose elements stay in place on insertion, as std::map's do.
        return m_cache.emplace(word, expand(word, 0)).first->second;
    }

private:
    Sequences expand(std::string const& word, int depth) {
        auto definition = m_definitions.find(word);
        // At the depth limit a superword stands for itself, which ends definitions that contain
        // themselves.
        if (definition == m_definitions.end() || depth >= kMaxSuperwordDepth)
            return {{word}};
        std::istringstream in(definition->second);
        std::vector<std::string> tokens;
        // Tokens are split at whitespace only, so brackets and bars count as such only when they
        // stand alone: "(hello" is an ordinary word.
        for (std::string token; in >> token;)
            if (token.compare(0, 2, "//") != 0)
                tokens.push_back(token);
        std::size_t at = 0;
        Sequences result;
        // Stray closing brackets at the top are skipped.
        while (at < tokens.size()) {
            Sequences part = alternatives(tokens, at, depth);
            result.insert(result.end(), part.begin(), part.end());
            if (at < tokens.size())
                ++at;
        }
        return result.empty() ? Sequences{Words{}} : result;
    }

    Sequences alternatives(std::vector<std::string> const& tokens, std::size_t& at, int depth) {
        Sequences result = sequence(tokens, at, depth);
        while (at < tokens.size() && tokens[at] == "|") {
            ++at;
            Sequences next = sequence(tokens, at, depth);
            result.insert(result.end(), next.begin(), next.end());
            if (result.size() > kMaxSequences)
                result.resize(kMaxSequences);
        }
        return result;
    }

    Sequences sequence(std::vector<std::string> const& tokens, std::size_t& at, int depth) {
        Sequences result{Words{}};
        while (at < tokens.size() && tokens[at] != "|" && tokens[at] != ")" && tokens[at] != "]") {
            std::string token = tokens[at++];
            Sequences item;
            if (token == "(" || token == "[") {
                item = alternatives(tokens, at, depth);
                // The empty choice goes first, so the phrase without the optional part is listed
                // before the one with it.
                if (token == "[")
                    item.insert(item.begin(), Words{});
                if (at < tokens.size())
                    ++at;
            } else {
                // Only a step into another definition adds depth; brackets within one definition
                // do not.
                item = expand(token, depth + 1);
            }
            // Each sequence so far is joined with each choice of the item: {hello, hi} with
            // {nothing, there} gives hello, hello there, hi, hi there.
            Sequences joined;
            for (Words const& head : result)
                for (Words const& tail : item) {
                    if (joined.size() >= kMaxSequences)
                        break;
                    Words words = head;
                    words.insert(words.end(), tail.begin(), tail.end());
                    joined.push_back(std::move(words));
                }
            result.swap(joined);
        }
        return result;
    }

    std::map<std::string, std::string> m_definitions;
    std::map<std::string, Sequences> m_cache;
};

class PhraseWalk {
public:
    PhraseWalk(Expander& expander, std::size_t limit) : m_expander(expander), m_limit(limit) {}

    void from(WNode const* node) {
        if (m_phrases.size() >= m_limit || ++m_steps > kMaxSteps)
            return;
        // The count is per path, since it is taken back after the children. The reference survives
        // the insertions made during the recursion because std::unordered_map does not move its
        // elements when it rehashes.
        std::size_t& visits = m_onPath[node];
        if (visits >= kMaxVisitsOnPath)
            return;
        ++visits;
        if (node->getType() == WNode::TYPE_LEAF) {
            emit();
        } else if (node->isWord()) {
            for (Words const& words : m_expander.of(node->entry()->name)) {
                std::size_t before = m_words.size();
                m_words.insert(m_words.end(), words.begin(), words.end());
                children(node);
                // Cuts the stack back to its length before this choice, so that the next sequence
                // starts from the same words.
                m_words.resize(before);
            }
        } else {
            children(node);
        }
        --visits;
    }

    std::vector<std::string> phrases() const { return m_phrases; }

private:
    void children(WNode const* node) {
        for (WNode const* child : node->children())
            from(child);
    }

    void emit() {
        std::string phrase;
        for (std::string const& word : m_words)
            phrase += (phrase.empty() ? "" : " ") + word;
        // The set only detects repeats; the vector keeps the order in which phrases were found.
        if (m_seen.insert(phrase).second)
            m_phrases.push_back(phrase);
    }

    Expander& m_expander;
    std::size_t m_limit;
    std::size_t m_steps = 0;
    Words m_words;
    std::unordered_map<WNode const*, std::size_t> m_onPath;
    std::set<std::string> m_seen;
    std::vector<std::string> m_phrases;
};
}  // namespace

std::vector<std::string> acceptedPhrases(SymbolNetwork const& network, std::size_t maxPhrases) {
    if (!network.currentRoot() || maxPhrases == 0)
        return {};
    Expander expander(superwordDefinitions(network.superWords().pointer()));
    PhraseWalk walk(expander, maxPhrases);
    walk.from(network.currentRoot());
    return walk.phrases();
}
