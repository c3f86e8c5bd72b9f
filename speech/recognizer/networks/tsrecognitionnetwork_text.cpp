/*
 * Picks one of four builds of a recognition network from the tag a text begins with, and hands the
 * loader what follows that tag. Text without a known tag goes in whole, as a regular expression.
 */
#include "networks/tsrecognitionnetwork_text.h"

#include <cstring>

namespace {

// `rest` is written on a match alone, so one variable serves the whole chain of tests.
bool Prefixed(NString const& text, char const* prefix, NString& rest) {
    if (!text.startswith(NString(prefix)))
        return false;
    rest = text.tail(static_cast<unsigned int>(std::strlen(prefix)));
    return true;
}

}  // namespace

void BuildFromGrammarText(TSRecognitionNetwork& network, NString const& text) {
    NString rest;
    // No tag begins another, so the order of the tests does not matter.
    if (Prefixed(text, "SLFFILE: ", rest))
        network.loadWordGrammar(rest);
    else if (Prefixed(text, "PCGFILE: ", rest))
        network.loadPrecompiledGrammar(rest);
    else if (Prefixed(text, "REGEX: ", rest))
        network.setForcedRegex(rest, true, false);
    else if (Prefixed(text, "WREGEX: ", rest))
        network.setForcedRegex(rest, true, true);
    else
        network.setForcedRegex(text, true, false);
}
