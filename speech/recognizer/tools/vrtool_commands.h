#pragma once
// The sub-commands of vrtool. A stage of the recogniser adds a command with one entry in the
// table of vrtool_commands.cpp and its handler in a file of its own.

struct VrtoolCommand {
    char const* name;
    char const* arguments;
    char const* summary;
    // Gets the arguments after the command name; returns the exit status.
    int (*run)(int argc, char** argv);
};

VrtoolCommand const* VrtoolFind(char const* name);
// Prints the usage (after a line about an unknown command, when given) and returns status 2.
int VrtoolUsage(char const* unknownCommand);
// Prints how the command is called and returns status 2.
int VrtoolCommandUsage(char const* name);

// Base library: hashing, bucket counts and splitting.
int VrtoolHash(int argc, char** argv);
int VrtoolNextPrime(int argc, char** argv);
int VrtoolSplit(int argc, char** argv);

// Text files: sectioned configurations, key-value files and token lists.
int VrtoolConfig(int argc, char** argv);
int VrtoolKeyValue(int argc, char** argv);
int VrtoolTokens(int argc, char** argv);

// Feature frames: the acoustic analysis of a raw audio file, and HTK parameter files.
int VrtoolFeat(int argc, char** argv);
int VrtoolHtk(int argc, char** argv);

// Acoustic models: frame scores against a model file, and its scales.
int VrtoolAmscore(int argc, char** argv);
// The acoustic model set of an engine configuration section, loaded as the decoder loads it.
int VrtoolAmset(int argc, char** argv);
// The speech detector over audio or feature files, with its report per file.
int VrtoolDetector(int argc, char** argv);

// Networks: null expansion, minimisation, compaction, sorting and reversal of a network file.
int VrtoolNet(int argc, char** argv);

// Grammars: a regular expression compiled into its string network and, with a dictionary, the
// phone network of its words.
int VrtoolRegex(int argc, char** argv);
// Grapheme-to-phoneme conversion: the word records of each text in one language.
int VrtoolG2p(int argc, char** argv);

// Lexicon databases: a phone map, lexicon and grammar template loaded as the lexicon search loads
// them, the phrases the current tree accepts and the phone paths of words.
int VrtoolLexicon(int argc, char** argv);

// Lexicon search: the searcher of an engine configuration section over recognised phone strings,
// its N-best text and the text of its results processor.
int VrtoolLexsearch(int argc, char** argv);

// Grammar lists: one search lattice per dictionary word, saved, printed and looked up by name.
int VrtoolGml(int argc, char** argv);

// Recognition networks: the state network of a grammar section's grammar, a grammar text or a
// transcript, its size, the word sequences it accepts, its precompiled and exported forms.
int VrtoolRecnet(int argc, char** argv);

// Decoding: every audio or feature file through the search over a grammar section's network, the
// recognised words per file.
int VrtoolDecode(int argc, char** argv);

// N-best rescoring: first-pass lists decoded again over the frames the first pass kept, and
// the rescorer's verification text of each.
int VrtoolRescore(int argc, char** argv);

// Lattices: a lattice file turned into its compact lattice string and back.
int VrtoolLatstr(int argc, char** argv);

// The whole recogniser through its function interface, as the voice service drives it: per file
// the statuses seen, the first pass's phone string and the result slots.
int VrtoolRecognise(int argc, char** argv);
