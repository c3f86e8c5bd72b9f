#pragma once
// The precompiled grammar file of a built recognition network: the header "# PCG v1.00\n", the
// reversed flag, the state network's record and, when one was built, the reversed network's
// record, made for the builder's models and dictionary. Loading it skips the whole expansion.
#include "base/nstring.h"
#include "networks/tsrecognitionnetwork.h"

void WritePrecompiledGrammar(TSRecognitionNetwork const& network, NString const& fileName);
