/*
 * Maps the command names of the tool to their handlers and prints the help texts, all from one
 * constant table. The main program looks up its first argument here and runs the handler found
 * with the arguments after the name, so a handler's argument 0 is already its own first argument.
 * When the name is absent or not found, the full listing is printed instead. A handler that
 * dislikes its arguments comes back here for the usage line of its own row. Both usage functions
 * return the exit status, which travels unchanged through the handler and the main program.
 */
#include "tools/vrtool_commands.h"

#include <cstdio>
#include <cstring>

namespace {

// A row holds the name as typed, the argument pattern, the summary and the handler, in that order.
// A new command needs a row here to be reachable, and its name must equal the one its handler
// passes to VrtoolCommandUsage, or the usage line comes out without arguments. The pattern is only
// printed, never parsed, so it has to be kept in step with the handler by hand: amset shows --root
// in brackets because its handler runs without it. Adjacent string pieces are joined with nothing
// between them, so each break in a summary needs its own blank.
VrtoolCommand const kCommands[] = {
    {"hash", "TEXT...", "the hash value of each text, one per line", VrtoolHash},
    {"nextprime", "N...", "the bucket count for each size hint, one per line", VrtoolNextPrime},
    {"split", "SEPARATORS TEXT", "the fields of TEXT between runs of separators, one per line", VrtoolSplit},
    {"config", "[--root DIR] FILE",
     "every option of a sectioned configuration as \"[section] name = value\", sorted; $(NROOT) is DIR "
     "(default .)",
     VrtoolConfig},
    {"kv", "FILE", "every setting of a KEY = VALUE file as \"KEY = VALUE\", sorted by key", VrtoolKeyValue},
    {"tokens", "FILE", "the names of a token-list file as \"index name\", in index order", VrtoolTokens},
    {"feat", "[--config FE.cfg] [--rate 16000] [--chunk N] IN.raw OUT.htk",
     "the feature frames of 16-bit little-endian mono audio, fed in chunks of N samples (default: the whole "
     "file), as an HTK parameter file",
     VrtoolFeat},
    {"htk", "FILE", "the header of an HTK parameter file, then one line of values per frame", VrtoolHtk},
    {"amscore", "[--cache MAX | --all] MODEL FEATS.htk | --scales MODEL",
     "per frame \"FRAME BEST SCORE\", the best mixture (the lowest-numbered of equals) and its fixed-point "
     "score, then \"gaussians_per_second N\"; with --cache through a score cache of MAX frame rows, then "
     "\"cache_scored S\" and \"cache_hits H\"; with --all per frame \"FRAME S0 S1 ...\", every mixture's "
     "score; with --scales the model's scales record",
     VrtoolAmscore},
    {"amset", "--config ENGINE.cfg --section NAME [--root DIR]",
     "the acoustic model set of the section: \"phones N\", \"hmms N\", \"states N\", \"mixtures N\", "
     "\"dim D\", then per phone \"PHONE<TAB>HMM<TAB>MIXTURES\", its HMM between silences",
     VrtoolAmset},
    {"sd", "--config ENGINE.cfg [--root DIR] [--section detector] FILE...",
     "each .raw audio file (through the section \"acanal\") or .htk feature file through the speech detector "
     "of the section: its name, the detector's report lines and \"released N\", the frames handed out",
     VrtoolDetector},
    {"net", "copy|nullexp|min|compact|sort|reverse [--scale S] IN OUT",
     "a network text file with \"W=\" words and \"l=\" log probabilities (scale S, default 1000), changed "
     "by the operation and written without gaps",
     VrtoolNet},
    {"regex", "[--weighted] [--dict DICT --phoneset SET] 'EXPR' OUT.net [--phones PHONES.net]",
     "the string network of a grammar of blank-separated tokens as compiled (node 0 the start, node 1 the "
     "end, "
     "scale 1000); with a dictionary and phone set also its phone network, walked whole",
     VrtoolRegex},
    {"g2p", "KR|SP|EN [--root DIR] TEXT...",
     "each text converted to phones (Korean in EUC-KR, Spanish in ISO 8859-1; English reads DIR/g2p/EN), one "
     "\"word TAB phones\" line per word; a converter error prints its code and ends with status 1",
     VrtoolG2p},
    {"gml", "make --phoneset SET --dict DICT OUT.gml | dump FILE | lookup FILE NAME...",
     "a grammar list of one search lattice per dictionary word: made and saved, printed lattice by lattice "
     "with the symbols of every path, or the index of each name (4294967295 when absent)",
     VrtoolGml},
    {"lexicon",
     "--phonomap MAP --g2p KR|EN|SP [--g2p-root DIR] DATABASE [--phrases N] [--lookup WORD...] [--save-gml "
     "OUT.gml]",
     "the lexicon database DATABASE (NAME.xml: the XML template with NAME.dic; otherwise the text template "
     "with NAME.dic and NAME.wprn) loaded over the phone map: up to N phrases the current tree accepts, one "
     "per line; one \"WORD<TAB>phones\" line per path of each looked-up word; the lexicon's grammar list "
     "saved to OUT.gml",
     VrtoolLexicon},
    {"lexsearch", "--config ENGINE.cfg [--section search] PHONES...",
     "each recognised phone string (symbols separated by blanks) searched by the lexicon searcher of the "
     "section: its N-best text (\"!ENTER w1 - w2 !EXIT :: w1 w2 [score]\" lines, none when nothing matches), "
     "\"--\", the text its results processor makes of it, an empty line",
     VrtoolLexsearch},
    {"recnet",
     "--config ENGINE.cfg --grammar-section NAME [--root DIR] [--grammar TEXT | --transcript WORDS] [--pcg "
     "OUT.pcg] [--export OUT.net] [--words N]",
     "the recognition network of the section's models and dictionary, built from the section's grammar, from "
     "TEXT (\"SLFFILE: \", \"PCGFILE: \", \"REGEX: \", \"WREGEX: \" or a plain regular expression) or from "
     "the transcript WORDS between compulsory silences: \"states N\" (end and start nodes included) and "
     "\"arcs "
     "M\"; with --words, \"--\" and up to N word sequences it accepts, the fewest words first, then in byte "
     "order; "
     "--pcg saves it as a precompiled grammar, --export writes its states, arcs and result markers as "
     "network text",
     VrtoolRecnet},
    {"decode",
     "--config ENGINE.cfg (--grammar-section NAME [--grammar TEXT] | --section NAME [--set KEY=VALUE]...) "
     "[--root DIR] [--segments] [--nbest N] [--lattice DIR] FILE...",
     "each .raw audio file (through the section \"acanal\") or .htk feature file searched over the section's "
     "recognition network (or that of TEXT) with the beam of the section \"search\", or through the "
     "configured decoder of the decode section NAME (each --set replacing one of its keys), one file after "
     "another as the engine runs them: one \"FILE TAB words\" line per file, followed by its \"seg START END "
     "WORD\" lines, its \"nbest RANK SCORE TAB words\" lines and its lattices DIR/NAME.lat and "
     "DIR/NAME.nbest.lat when asked",
     VrtoolDecode},
    {"rescore",
     "--config ENGINE.cfg [--section rescore] [--decode-section decode] [--root DIR] NBEST.txt FILE "
     "[NBEST.txt FILE]...",
     "the N-best rescorer of the section, set up once: each .raw audio file (through the section \"acanal\") "
     "or .htk feature file through the configured decoder of the decode section as the engine's first pass "
     "runs it, its kept frames decoded again over the hypotheses of the N-best text before it: the rescored "
     "list, \"--\", the text the rescorer's verification processor makes of it, an empty line",
     VrtoolRescore},
    {"latstr", "encode [--scale S] IN.lat OUT.cls | decode IN.cls OUT.lat",
     "a lattice file read at scale S (default 1024) turned into its compact lattice string, or a compact "
     "string written back as a lattice file at the scale it carries",
     VrtoolLatstr},
    {"recognise", "--model-dir DIR --config FILE [--pcm | --features] [--nbest N] [--cycles C] FILE...",
     "the recogniser created with the folder DIR and the configuration FILE (joined to DIR unless it begins "
     "with it) and driven through its function interface as the voice service drives it: each .raw file "
     "(16 kHz PCM, the default, in 20 ms pieces) or .htk file (--features, one frame per piece, each also "
     "given for caching) until a result, a rejection or a time-out; per file \"FILE TAB STATUSES TAB "
     "PHONES\" (the statuses in order, commas between, repeats collapsed; the first pass's phone string), "
     "then a tab and \"RANK:TEXT:SCORE\" per result slot (N slots, default 2); --cycles repeats it all, "
     "creation to destruction, C times. A refused creation or initialisation exits 1 with the engine's "
     "last error",
     VrtoolRecognise},
};

}  // namespace

// Compares whole names with case, so neither "Hash" nor "has" finds the row "hash". The search
// runs from the top and the first match wins, so a repeated name would hide the later row. The
// name must not be null, which is why the main program checks its argument count first. The result
// points into the static table: it stays valid for the whole run and is not the caller's to free.
VrtoolCommand const* VrtoolFind(char const* name) {
    for (VrtoolCommand const& command : kCommands)
        if (std::strcmp(command.name, name) == 0)
            return &command;
    return nullptr;
}

// Null means that no command was typed at all; the complaint is then left out and only the listing
// appears.
int VrtoolUsage(char const* unknownCommand) {
    if (unknownCommand != nullptr)
        std::fprintf(stderr, "vrtool: unknown command '%s'\n", unknownCommand);
    // Help goes to standard error, so a script that reads a command's results from standard output
    // does not take it for data.
    std::fprintf(stderr, "usage: vrtool COMMAND [ARGUMENTS]\ncommands:\n");
    // Rows appear in table order, two lines each: "hash TEXT..." indented by two blanks, then its
    // summary indented by six.
    for (VrtoolCommand const& command : kCommands)
        std::fprintf(stderr, "  %s %s\n      %s\n", command.name, command.arguments, command.summary);
    // Status 2 marks a wrong command line, as it does for a bad number in nextprime; the main
    // program returns 1 when a command throws an error message.
    return 2;
}

// Returning the status lets a handler print its usage and leave in one statement. Unlike the
// general listing, this shows a single row without its summary.
int VrtoolCommandUsage(char const* name) {
    VrtoolCommand const* pCommand = VrtoolFind(name);
    // For "split" this prints "usage: vrtool split SEPARATORS TEXT". A name without a row still
    // gets a line, with empty arguments, because a null row must not be read.
    std::fprintf(stderr, "usage: vrtool %s %s\n", name, pCommand != nullptr ? pCommand->arguments : "");
    return 2;
}
