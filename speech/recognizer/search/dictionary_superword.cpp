// Superwords: a name for an expression over words, "( )" a group, "[ ]" a group that may be
// left out, "|" between alternatives of a group, and "//..." tokens ignored. Each word's lattice
// is copied into the superword's network, so the superword stands on its own afterwards.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/nstring.h"
#include "networks/nsearchlattice.h"
#include "networks/nsymbolnetwork.h"
#include "search/dictionary.h"
#include "search/stringtokenizer.h"

namespace {

constexpr const char* kDelimiters = " \t\r\n";

bool IsOpening(const char* token) {
    return std::strcmp(token, "(") == 0 || std::strcmp(token, "[") == 0;
}

bool IsClosing(const char* token) {
    return std::strcmp(token, ")") == 0 || std::strcmp(token, "]") == 0;
}

bool IsComment(const char* token) {
    return std::strncmp(token, "//", 2) == 0;
}

// Every ")" closes a "(" and every "]" a "[", and nothing is left open.
bool Balanced(const char* expression) {
    // Opening brackets not yet closed, innermost last. For "( a ]" the "]" finds "(" on top
    // instead of "[" and the expression is refused.
    std::vector<char> open;
    StringTokenizer tokens(expression);
    for (char* token = tokens.next(kDelimiters); token != nullptr; token = tokens.next(kDelimiters)) {
        if (IsOpening(token)) {
            open.push_back(token[0]);
        } else if (IsClosing(token)) {
            // The empty() test has to come first, since back() on an empty vector is undefined; ")
            // a (" stops here at its first token.
            if (open.empty() || open.back() != (token[0] == ')' ? '(' : '['))
                return false;
            open.pop_back();
        }
    }
    return open.empty();
}

}  // namespace

dic_entry* Dictionary::superwordPart(const char* name, const char* word) {
    // addSW() has already found no entry called name, so add() would take the word for a new one
    // and enter it under the superword's own name.
    if (std::strcmp(name, word) == 0) {
        std::fprintf(stderr, "Dictionary::addSW() - superword %s refers to itself\n", name);
        return nullptr;
    }
    dic_entry* entry = add(word);
    if (entry == nullptr) {
        std::fprintf(stderr, "Dictionary::addSW() - superword %s: no entry for %s\n", name, word);
        return nullptr;
    }
    // Entries made by addSW() with a null expression have no lattice to copy.
    if (entry->lattice == nullptr || entry->lattice->encoding() != 1) {
        std::fprintf(stderr, "Dictionary::addSW() - superword %s: %s has %s\n", name, word,
                     entry->lattice == nullptr ? "no lattice" : "a lattice wider than one byte per unit");
        return nullptr;
    }
    return entry;
}

dic_entry* Dictionary::addSW(const char* name, const char* expression) {
    if (name == nullptr || *name == '\0') {
        std::fprintf(stderr, "Dictionary::addSW() - no name given\n");
        return nullptr;
    }
    // An existing name wins: its entry comes back unchanged and the expression is not even looked
    // at.
    if (dic_entry* entry = lookup(name))
        return entry;
    // A null expression makes a symbol without a lattice. An empty one is different: it goes on
    // and gives a lattice whose one path has no phones.
    if (expression == nullptr)
        return insertEntry(name, nullptr);
    if (!ready("addSW"))
        return nullptr;
    // The loop below calls outer.back() at each closing bracket without a test of its own, and
    // relies on this check for it.
    if (!Balanced(expression)) {
        std::fprintf(stderr, "Dictionary::addSW() - superword %s: brackets do not balance in \"%s\"\n", name,
                     expression);
        return nullptr;
    }

    // All alternatives of a group run from its start node to its end node.
    struct Group {
        unsigned int start;
        unsigned int end;
    };
    NSymbolNetwork network(m_pTokenMap);
    prepareNetwork(network);
    Group group{network.addNode(NSymbolNetwork::kNullSymbol), network.addNode(NSymbolNetwork::kNullSymbol)};
    std::vector<Group> outer;
    // The node that the next part is attached to.
    unsigned int current = group.start;
    StringTokenizer tokens(expression);
    for (char* token = tokens.next(kDelimiters); token != nullptr; token = tokens.next(kDelimiters)) {
        if (IsOpening(token)) {
            outer.push_back(group);
            group = {network.addNode(NSymbolNetwork::kNullSymbol),
                     network.addNode(NSymbolNetwork::kNullSymbol)};
            network.addArc(current, group.start, 0);
            current = group.start;
            // The arc past the contents is what lets "[ ]" be left out.
            if (token[0] == '[')
                network.addArc(group.start, group.end, 0);
        } else if (IsClosing(token)) {
            // In "( a | b ) [ c ]" the "|" ties a to the group's end and goes back to its start,
            // and ")" ties b to the same end. "[" then continues from that end, inside the group
            // around both.
            network.addArc(current, group.end, 0);
            current = group.end;
            group = outer.back();
            outer.pop_back();
        } else if (std::strcmp(token, "|") == 0) {
            network.addArc(current, group.end, 0);
            current = group.start;
        } else if (!IsComment(token)) {
            dic_entry const* part = superwordPart(name, token);
            // Only the superword is given up here; words that add() entered for earlier tokens are
            // not taken out again.
            if (part == nullptr)
                return nullptr;
            unsigned int first = 0;
            unsigned int last = 0;
            appendLattice(network, *part->lattice, first, last);
            network.addArc(current, first, 0);
            current = last;
        }
    }
    // Closes the outermost group, which has no bracket of its own. For an empty expression this is
    // the sole arc, from start to end.
    network.addArc(current, group.end, 0);
    NSearchLattice* lattice = encode(network, name, false);
    return lattice != nullptr ? insertEntry(name, lattice) : nullptr;
}
