// The engine's set-up from the sectioned configuration, its destruction, its setters and the
// lexicon and grammar operations it passes on to the lexicon search.
#include "api/inttalrec.h"

#include "api/talrec_stages.h"
#include "base/nerror.h"
#include "models/nscache.h"
#include "search/dictionary.h"
#include "search/symbolnetwork.h"
#include "search/tsworddecoder.h"

namespace {

// Sets the engine up from a sectioned configuration and guards what may be called in which state.
// initialize() reads the section "main", follows the section names it finds there, and sets up the
// decoder, front end, detector, lexicon searcher and rescorer in an order where later ones take
// values from earlier ones; only at the end does the state become idle. The setters check the
// state through require(), and the lexicon operations go to the searcher's network when searching
// is active. The score store is process-wide: initialize() claims it and the destructor gives it
// up.
constexpr char kConfigText[] = "CONFIGSTR: ";
// sizeof counts the terminator, so one is taken off: 12 bytes give a prefix of 11 characters.
constexpr unsigned int kConfigTextLength = sizeof(kConfigText) - 1;

}  // namespace

IntTalRec::IntTalRec()
    : m_iState(kCreated),
      m_sError("all ok"),
      m_bRegex(false),
      m_fFirstPassScore(0.0f),
      m_fRescoreScore(0.0f),
      m_bShareModels(true),
      m_bSpeechStarted(false),
      m_bSpeechEnded(false),
      m_bStartReported(false),
      m_iReason(kNoReason),
      m_bSearchActive(false),
      m_bRescoreActive(false),
      m_bFrontEnd(false),
      m_bRemote(false),
      m_bPredefinedOnly(false),
      m_bAddPredefined(false),
      m_bDetectorOff(false),
      m_nMaxFrames(0),
      m_nFrameCount(0),
      m_nMinSymbols(0),
      m_nNBest(3),
      m_bChannelLogging(false) {
    initnrlib();
}

IntTalRec::~IntTalRec() {
    m_iState = kClosing;
    std::fprintf(stderr, "1st stage: %.2f sec, 2nd stage: %.2f sec, 3rd stage: %.2f sec\n",
                 TalRecStages::sum(1), TalRecStages::sum(2), TalRecStages::sum(3));
    // An engine refused the store leaves the tables of the one that holds it alone.
    if (TalRecStages::cacheHolder() == nullptr || TalRecStages::cacheHolder() == this) {
        NFrameScoreStore::destroy();
        // Clearing the holder lets another engine of the process initialise afterwards.
        TalRecStages::setCacheHolder(nullptr);
    }
}

// Tests one bit per state: In(kIdle) is 2, while an engine in state kCreated (0) yields 1, so 2 &
// 1 is 0 and the call throws. The "%s" keeps a percent sign in the refusal from being read as a
// format.
void IntTalRec::require(unsigned int allowed, char const* refusal) const {
    if ((allowed & (1u << m_iState)) == 0)
        Error::chuck("%s", refusal);
}

// Leaves by an exception at the first bad option. The state is changed only after every component
// is set up, so a failed call leaves the engine in kCreated, even though some components may
// already be initialised.
int IntTalRec::initialize(char const* path, char const* folder) {
    if (m_iState == kIdle)
        return 0;
    require(In(kCreated), "TalRec: initialize() can only be called after create()");
    // The store keeps the tables of one engine: a second one would score against the first's.
    if (TalRecStages::cacheHolder() != nullptr && TalRecStages::cacheHolder() != this)
        Error::chuck("TalRec: initialize() - another engine of this process holds the score cache");
    const NString root(folder != nullptr ? folder : "");
    const NString given(path != nullptr ? path : "");
    if (given.startswith(NString(kConfigText)))
        m_config.loadString(given.tail(kConfigTextLength), root, NString());
    else
        m_config.load(given, root);

    NConfigSection const& main = m_config.section("main");
    const NString decode = main.sOpt("decode");
    const NString search = main.sOpt("search");
    const NString rescore = main.sOpt("rescore");
    const NString detector = main.sOpt("detector");
    const NString acanal = main.sOpt("acanal");
    const NString remote = main.sOpt("remote");
    m_bFrontEnd = false;
    // Both paths refuse; the inner check only picks the more exact message. This and the three
    // compulsory names are settled before any component is touched.
    if (remote.length() != 0) {
        if (search.length() != 0)
            Error::chuck("TalRec: main.searchname and main.remote both set");
        Error::chuck("TalRec: main.remote not supported by this build");
    }
    m_bRemote = false;
    if (decode.length() == 0)
        Error::chuck("TalRec: main.decode option compulsory");
    if (detector.length() == 0)
        Error::chuck("TalRec: main.detector option compulsory");
    if (acanal.length() == 0)
        Error::chuck("TalRec: main.acanal option compulsory");

    NConfigSection const& decodeSection = m_config.section(decode);
    m_decoder.initialize(decodeSection, m_config, m_bShareModels, false);
    m_nMinSymbols = static_cast<unsigned int>(main.iOpt("min_symbols"));
    m_bChannelLogging = decodeSection.bOpt("prior_mean_logging");

    NConfigSection const& analysis = m_config.section(acanal);
    m_bFrontEnd = true;
    m_acAnal.init(analysis.sOpt("acanal_file"), static_cast<unsigned int>(analysis.iOpt("sample_rate")),
                  "S16_LE", false);
    // The kept frames carry the front end's frame period into the second pass.
    m_decoder.decoder().setFramePeriod100nsUnits(
        static_cast<unsigned int>(1.0e7f / m_acAnal.get_framerate() + 0.5f));

    NConfigSection const& detection = m_config.section(detector);
    const bool detectorActive = detection.bOpt("active");
    // Takes the frame rate and frame size from the front end, so it has to follow m_acAnal.init().
    m_detector.init(detection.sOpt("sdconf_file"), static_cast<unsigned int>(m_acAnal.get_framerate()),
                    static_cast<unsigned int>(detection.iOpt("sdparam")), detectorActive,
                    detection.bOpt("oneshot"), detection.bOpt("confstring"), detection.bOpt("advancedvad"),
                    m_acAnal.frameSize());
    m_bDetectorOff = !detectorActive;

    m_bAddPredefined = m_bSearchActive = m_bRescoreActive = m_bPredefinedOnly = false;
    // One frame unless the rescorer branch below replaces it with max_frames; the frame buffer is
    // sized from this value.
    m_nMaxFrames = 1;
    if (search.length() != 0) {
        NConfigSection const& searchSection = m_config.section(search);
        const bool hasPredefined = searchSection.hasOpt("predefined_result");
        // An inactive search is accepted only with a predefined_result, which then stands in for
        // searching. With an active search the same option adds its words to what is found.
        if (!searchSection.bOpt("active")) {
            if (!hasPredefined)
                Error::chuck("TalRec: searching is inactive but not defined 'predefined_result'");
            m_bPredefinedOnly = true;
            m_sPredefined = searchSection.sOpt("predefined_result");
        } else {
            if (hasPredefined) {
                m_bAddPredefined = true;
                m_sPredefined = searchSection.sOpt("predefined_result");
            }
            m_bSearchActive = true;
        }
        // Runs for an inactive search as well, because the rescorer below takes its dictionary and
        // super words from the searcher.
        m_searcher.initialize(searchSection, m_config, search, root);
    }
    if (rescore.length() != 0) {
        // Taken by non-const reference because values known only now are written into the section;
        // they must be there before m_rescorer.initialize() receives it.
        NConfigSection& rescoreSection = m_config.section(rescore);
        rescoreSection.setOpt("nbestsize", NString(m_nNBest));
        m_sGmlFile = m_config.section(rescoreSection.sOpt("grmlist")).sOpt("gml_file");
        rescoreSection.setOpt("super_words", m_searcher.network()->superWords());
        if (search.length() == 0)
            Error::chuck("TalRec: main.rescore set without main.search or main.remote");
        m_bRescoreActive = true;
        Dictionary& dictionary = *m_searcher.dictionary();
        dictionary.makeGML();
        m_rescorer.initialize(rescoreSection, m_config, m_bShareModels, dictionary.pattern());
        m_nMaxFrames = static_cast<unsigned int>(main.iOpt("max_frames"));
    }
    // Makes main.rescore compulsory in effect, and with it main.search, which rescoring requires.
    if (!m_bRescoreActive)
        Error::chuck("TalRec: Caching module must be activated with rescorer");

    NFrameScoreStore::initialize(static_cast<unsigned int>(main.iOpt("max_frames")));
    // Claimed only after the store has been initialised; from here on, initialize() of any other
    // engine is refused until this one is destroyed.
    TalRecStages::setCacheHolder(this);
    m_frames.resize(m_nMaxFrames);
    m_iState = kIdle;
    reset();
    if (m_bChannelLogging) {
        m_sChannelFile = root + NString("/cfg/cnf.txt");
        RetrieveChannelNormalisationFactors();
    }
    return completed();
}

// Any non-zero value means on. The flag is handed to the decoder and the rescorer during
// initialize(), so a later change would reach neither.
void IntTalRec::share(int on) {
    require(In(kCreated), "TalRec: share() can only be called before initialize()");
    m_bShareModels = on != 0;
    succeeded();
}

void IntTalRec::setLanguage(char const* text) {
    require(In(kIdle), "TalRec: setLanguage() can only be called after initialize() or done()");
    m_sLanguage = text != nullptr ? text : "";
    succeeded();
}

void IntTalRec::setNBest(unsigned int n) {
    // Only initialize() hands the size to the rescorer, and it runs once.
    require(In(kCreated), "TalRec: setgNBest() can only be called before initialize()");
    m_nNBest = n;
    succeeded();
}

void IntTalRec::synchronize() {
    require(In(kIdle), "TalRec: synchronize() can only be called after initialize() or done()");
    succeeded();
}

NString IntTalRec::resultsOfSpeechDetect() const {
    return m_detector.getReport();
}

NScoreCache const* IntTalRec::firstPassScoreCache() {
    return m_decoder.decoder().scoreCache();
}

// Called last in an operation: an exception on the way skips it and the earlier error text
// remains.
void IntTalRec::succeeded() {
    m_sError = "all ok";
}

int IntTalRec::completed() {
    succeeded();
    return 0;
}

// Null also before initialize(), since the flag starts false. The lexicon operations then do
// nothing and still return 0, so their return value does not show whether a network was reached.
SymbolNetwork* IntTalRec::activeNetwork() {
    return m_bSearchActive ? m_searcher.network() : nullptr;
}

int IntTalRec::loadGrammar(char const*) {
    return completed();
}

int IntTalRec::compileGrammar() {
    return completed();
}

int IntTalRec::createLexicon(char const* name) {
    if (SymbolNetwork* network = activeNetwork())
        network->createLexicon(name);
    return completed();
}

int IntTalRec::destroyLexicon(char const* name) {
    if (SymbolNetwork* network = activeNetwork())
        network->destroyLexicon(name);
    return completed();
}

int IntTalRec::resetLexicon(char const* name) {
    if (SymbolNetwork* network = activeNetwork())
        network->resetLexicon(name);
    return completed();
}

int IntTalRec::syncLexicon(char const* name) {
    if (SymbolNetwork* network = activeNetwork())
        network->syncLexicon(name, nullptr);
    return completed();
}

int IntTalRec::addword2lexicon(char const* lexicon, char const* words, char const* definition) {
    if (SymbolNetwork* network = activeNetwork())
        network->addWord2Lexicon(lexicon, words, definition);
    return completed();
}

int IntTalRec::createGrammar(char const* file) {
    if (m_bSearchActive) {
        m_searcher.createGrammar(file);
        // The super words are read after the searcher has taken the new grammar; in the other
        // order the rescorer would go on with the previous list.
        if (m_bRescoreActive)
            m_rescorer.updateGrammar(m_sGmlFile, m_searcher.network()->superWords(), m_bRegex);
    }
    return completed();
}

// The name goes to the searcher as its new root, with null becoming an empty text.
int IntTalRec::setgrammar(char const* name) {
    require(In(kIdle), "TalRec: setgrammar() can only be called after initialize() or done()");
    if (m_bFrontEnd)
        m_searcher.changeRoot(NString(name != nullptr ? name : ""));
    return completed();
}
