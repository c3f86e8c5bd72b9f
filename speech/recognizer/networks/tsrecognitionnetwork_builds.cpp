// TSRecognitionNetwork: the builds from a word-grammar file, a regular expression, a transcript
// and a precompiled grammar.
#include "base/nerror.h"
#include "base/nfile.h"
#include "networks/nstringnetwork.h"
#include "networks/tsrecognitionnetwork.h"
#include "networks/tswordnetwork.h"

namespace {

// A regular expression is cut into tokens at these characters, so brackets and bars are written
// with spaces round them, as in "ab ( ba | aa )".
const char kSeparators[] = " \t\r\n";
const char kPrecompiledHeader[] = "# PCG v1.00\n";

}  // namespace

// The scale given by checkAndConnect is in force while the file is read, so the weights arrive in
// the models' scale and the factor is 1.
void TSRecognitionNetwork::loadWordGrammar(NString const& file) {
    NWordNetwork words(nullptr);
    checkAndConnect(&words);
    words.read(file);
    scaleAndExpand(words, 1.0f, false);
}

void TSRecognitionNetwork::setForcedRegex(NString const& regex, bool const& minimise, bool const& weighted) {
    NWordNetwork words(nullptr);
    checkAndConnect(&words);
    NStringNetwork strings;
    // checkAndConnect has just given the state network the models' scale; using it here makes the
    // factor below 1.
    strings.setScale(m_stateNetwork.scale());
    if (!strings.loadRegex(regex.split(NString(kSeparators), 0xFFFFFFFFu), weighted))
        Error::chuck("TSRecognitionNetwork::setForcedRegex() - failed to parse regular expression");
    strings.expandNulls(NString(), EXACT, false, false);
    // Minimising changes the size of the network, not the sentences it accepts.
    if (minimise)
        strings.minimize(EXACT);
    strings.compact();
    // A grammar with a loop cannot be sorted and stays as it is.
    if (strings.sortNodes())
        strings.sortArcs();
    // The strings become dictionary words here, so a word the dictionary lacks makes the build
    // throw at this point.
    words = strings;
    scaleAndExpand(words, 1.0f, false);
}

void TSRecognitionNetwork::setWordGrammar(TSWordNetwork const& grammar, NString const& resultsPrefix,
                                          bool const& flag) {
    NWordNetwork words(nullptr);
    checkAndConnect(&words);
    // The prefix picks the branch and also decides whether scaleAndExpand embeds results and marks
    // convergent nodes.
    const bool results = resultsPrefix.length() > 0;
    if (results)
        words.setResultsNetwork(grammar.netP(), resultsPrefix, flag);
    else
        words = grammar.netP();
    // The grammar's log probabilities are brought into the models' scale.
    const float factor = m_stateNetwork.scale() / words.scale();
    scaleAndExpand(words, factor, results);
}

// With `silences` alone, a silence is optional between words and at both ends. Adding
// `silencesAtEnds` keeps those between words optional but makes one at each end compulsory: "ab
// ba" then gives "sil ab ba sil" and "sil ab sil ba sil".
void TSRecognitionNetwork::setForcedTranscript(NString const& transcript, bool const& silences,
                                               bool const& silencesAtEnds) {
    NWordNetwork words(nullptr);
    checkAndConnect(&words);
    NPronDict const& dict = *m_pDictionary->dictP();
    words.insertSequence(dict(transcript.split(NString(kSeparators), 0xFFFFFFFFu)), 0);
    if (silences) {
        // This lookup reports a missing word by returning kNone, so it is tested before the value
        // is used as a word.
        const unsigned int silence = dict(NString("sil"));
        if (silence == NStateNetwork::kNone)
            Error::chuck("TSRecognitionNetwork::setForcedTranscript() - no word \"sil\" in dictionary");
        words.insertDeletions(silence, 0, false, !silencesAtEnds);
        if (silencesAtEnds) {
            // Both lists are taken before the two silence nodes are added; taken later, the still
            // unconnected nodes would be counted as starts and ends themselves.
            const NLinkedList<unsigned int> starts = words.startNodes();
            const NLinkedList<unsigned int> ends = words.endNodes();
            const unsigned int first = words.addNode(silence);
            const unsigned int last = words.addNode(silence);
            for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext)
                words.addArc(first, p->m_tValue, 0);
            for (auto* p = ends.firstElement(); p != nullptr; p = p->m_pNext)
                words.addArc(p->m_tValue, last, 0);
        }
    }
    scaleAndExpand(words, 1.0f, false);
}

// The file already holds expanded state networks, so scaleAndExpand is not run and the LM scale,
// word penalty and non-word list play no part. The reads below follow the file's layout: header,
// four-byte flag, forward network, optional reversed network, end of file.
void TSRecognitionNetwork::loadPrecompiledGrammar(NString const& fileName) {
    checkAndConnect(nullptr);
    NFile file(fileName, "r");
    // One is taken off sizeof for the terminating null, which leaves the 12 header characters.
    if (file.read(sizeof kPrecompiledHeader - 1) != NString(kPrecompiledHeader))
        Error::chuck("TSRecognitionNetwork::loadPrecompiledGrammar() - file %s is not a precompiled grammar",
                     fileName.pointer());
    const NString flag = file.read(4);
    if (flag.length() != 4)
        Error::chuck("TSRecognitionNetwork::loadPrecompiledGrammar() - could not read reversed flag from %s",
                     fileName.pointer());
    m_stateNetwork.readFromFile(file, numGmms(), numWords(), numPhones());
    // The length is given because the bytes compared are zeros, which would otherwise end the
    // string at once. Any nonzero byte means a reversed network follows; without one, prepass
    // models get a copy made from the forward network.
    if (flag != NString("\0\0\0\0", 4)) {
        m_reversedNetwork.readFromFile(file, numGmms(), numWords(), numPhones());
        m_bReversedBuilt = true;
    } else if (m_pModels->pregmmP() != nullptr) {
        buildReversed(true);
    }
    // Asking for one more byte must give nothing, which catches a file longer than its flag
    // promises.
    if (file.read(1).length() != 0)
        Error::chuck("TSRecognitionNetwork::loadPrecompiledGrammar() - extra junk at end of %s",
                     fileName.pointer());
    m_bBuilt = true;
}
