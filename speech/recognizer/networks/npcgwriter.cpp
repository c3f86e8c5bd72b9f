#include "networks/npcgwriter.h"

#include "base/nfile.h"

namespace {

// The records carry the result texts, so that a loaded grammar answers as the built one did.
const unsigned int kRecordVersion = 2;

}  // namespace

void WritePrecompiledGrammar(TSRecognitionNetwork const& network, NString const& fileName) {
    NStateNetwork const& states = *network.stateNetworkP();
    const bool reversed = network.reversedBuilt();
    NFile file(fileName, "w");
    file.write(NString("# PCG v1.00\n"));
    file.write(NString(reversed ? "\1\0\0\0" : "\0\0\0\0", 4));
    const unsigned int gmms = network.numGmms(), words = network.numWords(), phones = network.numPhones();
    states.writeToFile(file, gmms, words, phones, kRecordVersion);
    if (reversed)
        network.reversedStateNetworkP()->writeToFile(file, gmms, words, phones, kRecordVersion);
}
