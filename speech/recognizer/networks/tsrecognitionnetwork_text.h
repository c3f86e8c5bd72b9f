#pragma once
// The build a grammar text asks for by its prefix, as the engine reads its grammar setting:
// "SLFFILE: " a word-grammar file, "PCGFILE: " a precompiled grammar, "REGEX: " an unweighted and
// "WREGEX: " a weighted regular expression (both minimised), anything else the whole text as an
// unweighted regular expression.
#include "base/nstring.h"
#include "networks/tsrecognitionnetwork.h"

void BuildFromGrammarText(TSRecognitionNetwork& network, NString const& text);
