#pragma once
// What `vrtool decode` prints and writes from the decoder results of each file besides its
// words: the word segments of the best path, the N best word sequences and the word lattices.
#include <string>

#include "results/ndecoderresults.h"

struct VrtoolDecodeOutputs {
    bool segments = false;
    unsigned int nbest = 0;
    std::string latticeDir;

    bool any() const { return segments || needsLattice(); }
    bool needsLattice() const { return nbest > 0 || !latticeDir.empty(); }
};

// Refuses a lattice folder that is missing or cannot be written, before anything is decoded.
void VrtoolCheckLatticeDir(std::string const& dir);

// The words of the best path joined by blanks, pauses and word-less ends left out.
std::string VrtoolResultWords(NDecoderResults& results);

// Appends the "seg" and "nbest" lines of one file and writes its lattices as DIR/NAME.lat (the
// best path) and DIR/NAME.nbest.lat (the search's lattice), NAME the audio file's name without
// folder and extension.
void VrtoolDecodeResults(NDecoderResults& results, VrtoolDecodeOutputs const& outputs,
                         std::string const& file, std::string& output);
