// NStringNetwork::loadRegex: the grammar language of blank-separated tokens with groups "( )",
// options "[ ]", alternatives "|" and repetition "*", in an unweighted and a weighted form.
#include <vector>

#include "networks/nstringnetwork.h"

namespace {

// The length is tested first, so an empty token is not a number whatever checkFloat makes of it.
bool IsNumber(NString const& token) {
    return token.length() > 0 && token.checkFloat();
}

// Only a token of exactly one character is an operator; "(a" or "**" is an ordinary word.
bool Is(NString const& token, char op) {
    return token.length() == 1 && token[0] == op;
}

// The whole list is checked before anything is built, so a refused grammar adds nothing.
bool Validate(std::vector<NString const*> const& tokens, bool weighted) {
    // The stack holds the kinds of the enclosing brackets, and current is the kind of the
    // innermost open one, or kTopLevel outside all brackets.
    std::vector<int> stack;
    int current = NStringNetwork::kTopLevel;
    // True when a star may follow: after a word or a closing bracket, but not at the start, after
    // an opening bracket or after a bar, where there is nothing to repeat.
    bool repeatable = false;
    // The numbers an operator takes in the weighted form must follow it.
    auto numbers = [&](size_t& i, size_t count) {
        if (!weighted)
            return true;
        // The index belongs to the main loop and is advanced past each number, so a weight is not
        // afterwards taken for a word.
        for (size_t k = 0; k < count; ++k)
            if (i + 1 >= tokens.size() || !IsNumber(*tokens[++i]))
                return false;
        return true;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        NString const& token = *tokens[i];
        if (Is(token, '(') || Is(token, '[')) {
            stack.push_back(current);
            current = Is(token, '(') ? NStringNetwork::kGroup : NStringNetwork::kOption;
            if (!numbers(i, current == NStringNetwork::kGroup ? 1 : 2))
                return false;
            repeatable = false;
        } else if (Is(token, ')') || Is(token, ']')) {
            // At the top level current equals neither bracket kind, so a closing bracket too many
            // is refused here and the stack below is never read while empty.
            if (current != (Is(token, ')') ? NStringNetwork::kGroup : NStringNetwork::kOption))
                return false;
            current = stack.back();
            stack.pop_back();
            repeatable = true;
        } else if (Is(token, '|')) {
            if (!numbers(i, 1))
                return false;
            repeatable = false;
        } else if (Is(token, '*')) {
            if (!repeatable || !numbers(i, 1))
                return false;
        } else {
            repeatable = true;
        }
    }
    // A bracket left open leaves its own kind in current, so the grammar is refused.
    return current == NStringNetwork::kTopLevel;
}

}  // namespace

bool NStringNetwork::loadRegex(NLinkedList<NString> const& tokenList, bool const& weighted) {
    if (weighted && !scaleSet())
        Error::chuck("NStringNetwork::loadRegex() - no fixed-point conversion set");
    // Only pointers into the caller's list are kept, which allows access by index without copying.
    // The list must stay unchanged until the function returns.
    std::vector<NString const*> tokens;
    tokens.reserve(tokenList.size());
    for (auto* p = tokenList.firstElement(); p != nullptr; p = p->m_pNext)
        tokens.push_back(&p->m_tValue);
    if (!Validate(tokens, weighted))
        return false;

    const unsigned int start = addNode(NString());
    const unsigned int end = addNode(NString());
    std::vector<NBracketIndexPair> stack;
    // The top level is treated as a bracket from start to end, so a bar outside all brackets needs
    // no case of its own.
    NBracketIndexPair bracket{start, end, kTopLevel};
    unsigned int current = start;
    unsigned int repeatTarget = kNone;
    // The weight for the next arc that leaves current. It is held back because the number is read
    // before the node that the arc leads to is known.
    int pending = 0;
    size_t i = 0;
    // Moves the shared index on to the weight and converts it. Validate has made sure that the
    // number is there; in the unweighted form nothing is consumed and the weight is 0.
    auto number = [&]() { return weighted ? toFixed(tokens[++i]->tofloat()) : 0; };
    for (; i < tokens.size(); ++i) {
        NString const& token = *tokens[i];
        if (Is(token, '(') || Is(token, '[')) {
            stack.push_back(bracket);
            const unsigned int open = addNode(NString());
            const unsigned int close = addNode(NString());
            bracket = NBracketIndexPair{open, close, Is(token, '(') ? kGroup : kOption};
            // The arc into the bracket takes the weight pending from outside, before the bracket's
            // own numbers replace it. In "( 0.5 call" the 0.5 therefore lies on the arc from the
            // open node to call.
            addArc(current, open, pending);
            if (bracket.bracketType == kGroup) {
                pending = number();
            } else {
                // The order of these two reads is the order in the text. "[ 0 -2 home ]" puts 0 on
                // the arc that skips the option and -2 on the arc to home.
                const int skip = number();
                pending = number();
                addArc(open, close, skip);
            }
            current = open;
            repeatTarget = kNone;
        } else if (Is(token, ')') || Is(token, ']')) {
            // Pending is still set here if the last alternative was empty, and its weight then
            // goes on this arc straight from the open node to the close node.
            addArc(current, bracket.closeIndex, pending);
            current = bracket.closeIndex;
            // A star after the bracket must lead back to the open node, which has to be saved
            // before the enclosing bracket is restored.
            repeatTarget = bracket.openIndex;
            bracket = stack.back();
            stack.pop_back();
            pending = 0;
        } else if (Is(token, '|')) {
            // Ends the current alternative at the close node and starts the next one from the open
            // node, with its own weight.
            addArc(current, bracket.closeIndex, pending);
            current = bracket.openIndex;
            repeatTarget = kNone;
            pending = number();
        } else if (Is(token, '*')) {
            pending = number();
            // After a word, current and repeatTarget are the same node and the arc is a loop on
            // it; after a bracket it runs from the close node back to the open node. Current stays
            // where it is, so what follows continues from there.
            addArc(current, repeatTarget, pending);
            pending = 0;
        } else {
            const unsigned int word = addNode(token);
            addArc(current, word, pending);
            pending = 0;
            current = word;
            repeatTarget = word;
        }
    }
    // The arc that ends the grammar carries no weight, even after an empty weighted last
    // alternative at the top level.
    addArc(current, end, 0);
    return true;
}
