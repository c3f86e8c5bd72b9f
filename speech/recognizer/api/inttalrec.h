#pragma once
// IntTalRec: the recognition engine. One object owns every component of one recogniser: the front
// end, the speech detector, the first-pass decoder, the phonetic lexicon searcher, the N-best
// rescorer, the frame buffer and the texts of the run in progress. It is set up once from the
// sectioned engine configuration and then recognises one utterance after another:
//   start -> feed (mfccdata / wavedata / wavedata2) and advanceRecognition, repeatedly
//         -> preresults (first pass and lexicon search) -> results (rescoring and verification)
//         -> done
// Every refusal and every failure is thrown as an NString through Error::chuck, and the engine's
// own texts begin "TalRec: "; the adapter of the function interface catches them. Every operation
// that completes sets the last error text to "all ok".
//
// The recogniser keeps process-wide state (the mixture-score store, the stage clocks): one engine
// per process is initialised at a time, used by one thread at a time.
#include <cstdio>

#include "base/nconfig.h"
#include "base/nstring.h"
#include "frontend/nfrmbuff.h"
#include "frontend/tsacanal.h"
#include "frontend/tssdetec.h"
#include "models/nscache.h"
#include "search/nrdecoder.h"
#include "search/nrrescorer.h"
#include "search/nrsearcher.h"

class SymbolNetwork;

class IntTalRec {
public:
    // The engine's states, in the order of a run.
    enum EState {
        kCreated = 0,
        kIdle = 1,
        kRecognising = 2,
        kInputEnded = 3,
        kFirstPassResults = 4,
        kFinalResults = 5,
        kClosing = 6,
    };
    // Why the utterance ended (endofspeech(), stateofspeech()).
    enum EReason {
        kNoReason = 0,
        kSpeechStarted = 1,
        kSpeechEnded = 2,
        kInputEndedInSpeech = 4,
        kInputEndedWithoutSpeech = 5,
        kRejected = 6,
    };

    IntTalRec();
    // Prints the three stage sums on standard error, frees the mixture-score store.
    ~IntTalRec();
    IntTalRec(IntTalRec const&) = delete;
    IntTalRec& operator=(IntTalRec const&) = delete;

    // Set-up. `path` names the configuration file, or holds "CONFIGSTR: " and the configuration
    // text; `folder` is what "$(NROOT)" stands for and where "cfg/cnf.txt" lies. Returns 0; an
    // idle engine returns 0 at once and changes nothing.
    int initialize(char const* path, char const* folder);
    void share(int on);                  // created only
    void setLanguage(char const* text);  // idle only
    // Created only: the size reaches the rescorer at initialize(). Refused once initialised,
    // since nothing would take it up.
    void setNBest(unsigned int n);
    void synchronize();  // idle only; nothing further

    void setError(NString const& text) { m_sError = text; }
    NString const& error() const { return m_sError; }
    int state() const { return m_iState; }
    int stateofspeech() const { return m_iReason; }
    // The phone string of the last first pass.
    NString const& monophone_results() const { return m_sPhoneString; }
    NString resultsOfSpeechDetect() const;
    // The first pass's mixture-score cache (null before the first start), for its counts.
    NScoreCache const* firstPassScoreCache();

    // Lexicon and grammar operations between runs; each reaches the lexicon search when it is
    // active, and returns 0.
    int loadGrammar(char const* name);
    int compileGrammar();
    int createLexicon(char const* name);
    int destroyLexicon(char const* name);
    int resetLexicon(char const* name);
    int syncLexicon(char const* name);
    // `definition` null: a phrase; otherwise a superword of that expression.
    int addword2lexicon(char const* lexicon, char const* words, char const* definition);
    int createGrammar(char const* file);
    int setgrammar(char const* name);  // idle only

    // The run.
    int start();
    int done();
    int reset();
    int mfccdata(char const* data, int bytes);
    int wavedata(short const* samples, int count);
    int wavedata2(char const* data, int bytes);
    // One feature frame of bytes / 4 32-bit values scored into the mixture-score store ahead of
    // the search; nothing is decoded or buffered.
    int mfccdata_for_caching(char const* data, int bytes);
    void advanceRecognition();
    int endofspeech();
    int startofspeech();
    NString preresults();  // the first-pass text
    NString results();     // the final text
    int verification();
    int verification(char const* file, FILE* out);

    // Channel normalisation: the decoder's three-line text.
    NString getchannorm();
    int setchannorm(char const* text);

    // The first-pass list of the predefined result words ("w1,w2,..."): one line per word.
    static NString MakeResults(NString const& words);
    // The predefined words appended to a search list, but for those a line already spells.
    static NString AddResults(NString const& list, NString const& words);
    // Empties a phone string of fewer than 7 or more than 24 symbols, which no phrase matches.
    static void RejectMonophoneResults(NString& phones);

private:
    // End of input: the first pass is stopped and its phone string taken (state input ended, or
    // final results when there is nothing to search).
    void endWave();
    // The front end's input is spent: the utterance ends here unless it has ended already.
    void noteEndOfInput();
    // One frame of the detector into the frame buffer and the first pass; false when it is full.
    bool takeDetectorFrame();
    // The state check of every operation: throws `refusal` unless the state is one of `allowed`,
    // a set of In() bits.
    static constexpr unsigned int In(int state) { return 1u << state; }
    void require(unsigned int allowed, char const* refusal) const;
    // The check of a feeding operation; whether there is a front end to feed.
    bool feeding(char const* method, int count);
    // Last error "all ok": every operation that completes ends with one of these two.
    void succeeded();
    int completed();  // succeeded(), and 0
    // The lexicon search network when the search runs, else null.
    SymbolNetwork* activeNetwork();
    void StoreChannelNormalisationFactors();
    void RetrieveChannelNormalisationFactors();

    // Kept first, so that it outlives every component set up from it.
    NConfig m_config;
    int m_iState;
    NString m_sError;
    TSAcAnal m_acAnal;
    TSSpeechDetector m_detector;
    NRDecoder m_decoder;
    NRSearcher m_searcher;
    NString m_sGmlFile;
    bool m_bRegex;
    float m_fFirstPassScore;
    float m_fRescoreScore;
    // After the searcher: it borrows the searcher's grammar list.
    NRRescorer m_rescorer;
    NString m_sPhoneString;
    NString m_sWorking;
    NString m_sFinal;
    NString m_sFirstPass;
    NString m_sPredefined;
    NFrameBuffer m_frames;
    bool m_bShareModels;
    bool m_bSpeechStarted;
    bool m_bSpeechEnded;
    // endofspeech() has told the start of speech of this run.
    bool m_bStartReported;
    int m_iReason;
    bool m_bSearchActive;
    bool m_bRescoreActive;
    bool m_bFrontEnd;
    bool m_bRemote;
    bool m_bPredefinedOnly;
    bool m_bAddPredefined;
    // The detector was configured off: the whole input is the utterance.
    bool m_bDetectorOff;
    unsigned int m_nMaxFrames;
    unsigned int m_nFrameCount;
    unsigned int m_nMinSymbols;
    unsigned int m_nNBest;
    NString m_sLanguage;
    bool m_bChannelLogging;
    NString m_sChannelFile;
};
