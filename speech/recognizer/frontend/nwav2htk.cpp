/*
 * Turns chunks of 16-bit samples into a queue of float feature frames, set up by an optional
 * configuration file. init() settles the options and prepares two stages: m_static makes one
 * cepstral frame per window, and m_dynamic extends it when the target kind asks for dynamics.
 * run() passes each chunk through both and pushes the scaled results, finish() fetches what the
 * dynamics stage still holds, and reset() clears both stages before another utterance.
 */
#include "frontend/nwav2htk.h"

#include "base/ncfgfile.h"
#include "base/nerror.h"

namespace {

// The keys a configuration file sets, read by type; an absent key leaves its value alone.
struct CSettings {
    // This is only a reference, so the configuration object must outlive these settings.
    NConfigFile const& m_file;
    NLinkedList<NString> m_keys;

    bool has(char const* key) const {
        for (auto* p = m_keys.firstElement(); p != nullptr; p = p->m_pNext)
            if (p->m_tValue == NString(key))
                return true;
        return false;
    }
    void text(char const* key, NString& value) const {
        if (has(key))
            value = m_file.sOpt(key);
    }
    void flag(char const* key, bool& value) const {
        if (has(key))
            value = m_file.bOpt(key);
    }
    // Negative refused (-1 allowed with bMinusOne), naming the value.
    void real(char const* key, char const* message, bool bMinusOne, float& value) const {
        if (!has(key))
            return;
        const float read = m_file.fOpt(key);
        if (read < 0.0f && !(bMinusOne && read == -1.0f))
            Error::chuck(message, static_cast<double>(read));
        // Stored only after the check, so a refused value leaves the earlier one in place.
        value = read;
    }
    void count(char const* key, char const* message, unsigned int& value) const {
        if (!has(key))
            return;
        const int read = m_file.iOpt(key);
        if (read < 0)
            Error::chuck(message, read);
        value = static_cast<unsigned int>(read);
    }
};

}  // namespace

NWavChunk2HTKFrames::NWavChunk2HTKFrames()
    : m_bInitialised(false),
      m_bC0First(false),
      m_fOutScale(5.9604645e-08f),
      m_iSourceRate(0),
      m_fTargetRate(100000.0f),
      m_bSaveCompressed(false),
      m_bSaveWithCrc(false),
      m_fWindowSize(2560000.0f),
      m_bUseHamming(true),
      m_fPreemCoef(0.97f),
      m_bZeroMean(false),
      m_nNumChans(26),
      m_fLoFreq(-1.0f),
      m_fHiFreq(-1.0f),
      m_nNumCeps(12),
      m_bC0(true),
      m_nCepLifter(22),
      m_fMelFloor(0.0f),
      m_fMelScale(1.0f),
      m_nSampleRate(0),
      m_nWindowLen(0),
      m_nFrameShift(0),
      m_bDynamic(true),
      m_nDeltaWindow(2),
      m_nAccWindow(2),
      m_nNumStatic(0) {
    resetOpt();
}

void NWavChunk2HTKFrames::resetOpt() {
    // parseTargetKind() runs only when the file sets TARGETKIND, so this default must agree with
    // m_bC0 and m_bDynamic below, which are set by hand.
    m_sTargetKind = "MFCC_D_A_0";
    m_sSourceKind = "WAVEFORM";
    m_sSourceFormat = "WAV";
    m_iSourceRate = 0;
    m_fTargetRate = 100000.0f;
    m_bSaveCompressed = false;
    m_bSaveWithCrc = false;
    m_fWindowSize = 2560000.0f;
    m_bUseHamming = true;
    m_fPreemCoef = 0.97f;
    m_bZeroMean = false;
    m_nNumChans = 26;
    m_fLoFreq = -1.0f;
    m_fHiFreq = -1.0f;
    m_nNumCeps = 12;
    m_bC0 = true;
    m_nCepLifter = 22;
    m_fMelFloor = 0.0f;
    m_fMelScale = 1.0f;
    m_bDynamic = true;
    m_nDeltaWindow = 2;
    m_nAccWindow = 2;
    m_bC0First = false;
}

void NWavChunk2HTKFrames::parseTargetKind() {
    const NLinkedList<NString> parts = m_sTargetKind.split("_", 4294967295u);
    if (parts.size() == 0 || parts.head() != NString("MFCC"))
        Error::chuck("NWavChunk2HTKFrames::loadCfg - we only do MFCC here('%s' specified)",
                     parts.size() == 0 ? "" : parts.head().pointer());
    bool bDelta = false, bAcc = false;
    // Cleared first so that the target kind alone decides: plain MFCC gives neither c0 nor
    // dynamics.
    m_bC0 = false;
    m_bDynamic = false;
    for (auto* p = parts.firstElement()->m_pNext; p != nullptr; p = p->m_pNext) {
        // E, N, C, Z and K are accepted but change no setting here; any other unknown part is
        // refused.
        NString const& part = p->m_tValue;
        if (part == NString("D"))
            bDelta = true;
        else if (part == NString("A"))
            bAcc = true;
        else if (part == NString("0"))
            m_bC0 = true;
        else if (!(part == NString("E") || part == NString("N") || part == NString("C") ||
                   part == NString("Z") || part == NString("K")))
            Error::chuck("Invalid qualifier '%s' in target kind '%s' (only accept ENDACZK0)", part.pointer(),
                         m_sTargetKind.pointer());
    }
    // D and A must come together, because a frame holds either the static values alone or three
    // times as many.
    if (bDelta != bAcc)
        Error::chuck("NWavChunk2HTKFrames::loadCfg - we do both dynamics or none(Check your .cfg file)");
    m_bDynamic = bDelta && bAcc;
}

void NWavChunk2HTKFrames::loadCfg(NString const& configFile) {
    // Without a file the defaults from resetOpt() stand.
    if (configFile.length() == 0)
        return;
    NConfigFile file;
    file.init(configFile);
    const CSettings settings{file, file.getKeys()};
    if (settings.has("TARGETKIND")) {
        m_sTargetKind = file.sOpt("TARGETKIND");
        parseTargetKind();
    }
    settings.text("SOURCEKIND", m_sSourceKind);
    settings.text("SOURCEFORMAT", m_sSourceFormat);
    if (settings.has("SOURCERATE")) {
        m_iSourceRate = file.iOpt("SOURCERATE");
        if (m_iSourceRate < 0)
            Error::chuck("NWavChunk2HTKFrames::loadCfg() - m_iSourceRate = %d can't be negative",
                         m_iSourceRate);
    }
    // A rate of 0 passes this check but leads to a frame shift of 0, which NStaticMFCC::init()
    // refuses.
    settings.real("TARGETRATE", "NWavChunk2HTKFrames::loadCfg() - m_fTargetRate = %f can't be negative",
                  false, m_fTargetRate);
    settings.flag("SAVECOMPRESSED", m_bSaveCompressed);
    settings.flag("SAVEWITHCRC", m_bSaveWithCrc);
    settings.real("WINDOWSIZE", "NWavChunk2HTKFrames::loadCfg() - m_fWindowSize = %f can't be negative",
                  false, m_fWindowSize);
    settings.flag("USEHAMMING", m_bUseHamming);
    settings.real("PREEMCOEF", "NWavChunk2HTKFrames::loadCfg() - m_fPreemCoef = %f can't be negative", false,
                  m_fPreemCoef);
    settings.count("NUMCHANS", "NWavChunk2HTKFrames::loadCfg() - m_iNumChans = %d can't be negative",
                   m_nNumChans);
    settings.count("CEPLIFTER", "NWavChunk2HTKFrames::loadCfg() - m_iCepLifter = %d can't be negative",
                   m_nCepLifter);
    settings.count("NUMCEPS", "NWavChunk2HTKFrames::loadCfg() - m_iNumCep = %d can't be negative",
                   m_nNumCeps);
    settings.real("LOFREQ", "NWavChunk2HTKFrames::loadCfg() - m_fLoFreq = %f can only be positive or -1",
                  true, m_fLoFreq);
    settings.real("HIFREQ", "NWavChunk2HTKFrames::loadCfg() - m_fHiFreq = %f can only be positive or -1",
                  true, m_fHiFreq);
    settings.flag("ZMEANSOURCE", m_bZeroMean);
    settings.real("MELFLOOR", "NWavChunk2HTKFrames::loadCfg() - m_fMelFloor = %f can only be positive", false,
                  m_fMelFloor);
    settings.real("MELSCALE", "NWavChunk2HTKFrames::loadCfg() - m_fMelScale = %f can only be positive", false,
                  m_fMelScale);
}

// The order matters: the defaults come first so that a key missing from the file does not keep a
// value from an earlier init(), and the sample rate is applied after loading because the shift and
// window length depend on the loaded times. The static count must be known before the two stages
// and the output frame are sized.
void NWavChunk2HTKFrames::init(NString const& configFile, unsigned int const& sampleRate, bool const& flag) {
    m_bC0First = flag;
    m_sConfigFile = configFile;
    resetOpt();
    loadCfg(configFile);
    changeSamRate(sampleRate);
    m_nNumStatic = m_bC0 ? m_nNumCeps + 1 : m_nNumCeps;
    m_fOutScale = 5.9604645e-08f;
    checkBand();
    initStatic();
    initDyn();
    m_outFrame.resize(frameSize());
    m_bInitialised = true;
}

// A negative edge means the end of the range: 0 Hz below and half the sample rate above. At 8000
// Hz, a lower edge of 4000 with an upper edge of -1 compares 4000 with 4000 and is refused. The
// members themselves stay unchanged.
void NWavChunk2HTKFrames::checkBand() const {
    const float lo = m_fLoFreq < 0.0f ? 0.0f : m_fLoFreq;
    const float hi = m_fHiFreq < 0.0f ? static_cast<float>(m_nSampleRate / 2) : m_fHiFreq;
    if (!(lo < hi))
        Error::chuck(
            "NWavChunk2HTKFrames::init() - the band's lower edge (%.1f Hz) must lie below its upper edge "
            "(%.1f Hz)",
            static_cast<double>(lo), static_cast<double>(hi));
}

// This updates only the numbers; m_static takes them over when initStatic() runs afterwards.
void NWavChunk2HTKFrames::changeSamRate(unsigned int const& a_iSampleRate) {
    if (a_iSampleRate == 0)
        Error::chuck("NWavChunk2HTKFrames::changeSamRate - a_iSampleRate = %d has to be strictly positive",
                     a_iSampleRate);
    m_nSampleRate = a_iSampleRate;
    // Times are in units of 100 ns, 1.0e7 to the second: at 16000 Hz, 100000 gives 160 samples and
    // a window of 2560000 gives 4096. The fraction is cut off, so 11025 Hz gives a shift of 110
    // and not 110.25.
    m_nFrameShift = static_cast<unsigned int>(static_cast<float>(a_iSampleRate) * m_fTargetRate / 1.0e7f);
    m_nWindowLen = static_cast<unsigned int>(static_cast<float>(a_iSampleRate) * m_fWindowSize / 1.0e7f);
}

void NWavChunk2HTKFrames::initStatic() {
    // The stage gets m_nNumStatic as its cepstrum count, not m_nNumCeps, so that c0 has a place:
    // 13 values for 12 cepstra.
    m_static.init(m_nFrameShift, m_nSampleRate, m_nWindowLen, m_bUseHamming, m_fPreemCoef, m_bZeroMean,
                  m_nNumChans, m_fLoFreq, m_fHiFreq, m_nCepLifter, m_nNumStatic, m_fMelFloor, m_fMelScale);
}

void NWavChunk2HTKFrames::initDyn() {
    // Both windows keep their default of 2, since loadCfg() reads no key for them.
    m_dynamic.init(m_nDeltaWindow, m_nAccWindow, m_nNumStatic);
}

// The factor is 2^-24, so an integer of 16777216 becomes 1.0. The length comes from m_outFrame, so
// the input must hold at least frameSize() values.
void NWavChunk2HTKFrames::toOutType(NArray<int> const& in) {
    for (unsigned int i = 0; i < m_outFrame.size(); ++i)
        m_outFrame[i] = static_cast<float>(in[i]) * m_fOutScale;
}

// Moves the first value to the end: c0, c1 ... c12 becomes c1 ... c12, c0. It runs ahead of the
// dynamics stage, which therefore works on the new order.
void NWavChunk2HTKFrames::c0Invert() {
    const unsigned int n = m_staticFrame.size();
    if (n == 0)
        return;
    const int c0 = m_staticFrame[0];
    for (unsigned int i = 0; i + 1 < n; ++i)
        m_staticFrame[i] = m_staticFrame[i + 1];
    m_staticFrame[n - 1] = c0;
}

void NWavChunk2HTKFrames::run(short const* samples, unsigned int const& count, NQueue<NFrame>& queue) {
    if (!m_bInitialised)
        Error::chuck("NWavChunk2HTKFrames::run - NWavChunk2HTKFrames::init() must be called before running");
    m_static.start(samples, count);
    // The loop must run until isFrame() returns false, because that last call is what keeps the
    // chunk's tail for the next run().
    while (m_static.isFrame()) {
        m_staticFrame = m_static.getFrame();
        if (m_bC0 && !m_bC0First)
            c0Invert();
        // Without dynamics each static frame goes straight out; otherwise the stage may take a
        // frame without giving one back yet, and finish() collects the rest.
        if (!m_bDynamic) {
            toOutType(m_staticFrame);
            queue.push(m_outFrame);
        } else if (m_dynamic.isFrame(m_staticFrame)) {
            toOutType(m_dynamic.getFrame());
            queue.push(m_outFrame);
        }
    }
}

// Only the dynamics stage is emptied: samples of an unfinished window give no frame and stay
// carried until reset().
void NWavChunk2HTKFrames::finish(NQueue<NFrame>& queue) {
    if (!m_bInitialised)
        Error::chuck(
            "NWavChunk2HTKFrames::finish - NWavChunk2HTKFrames::init() must be called before finishing");
    if (!m_bDynamic)
        return;
    // The stage's finish() returns false as long as it has made another frame to fetch.
    while (!m_dynamic.finish()) {
        toOutType(m_dynamic.getFrame());
        queue.push(m_outFrame);
    }
}

// Options and sizes stay as they are, so the next utterance needs no new init().
void NWavChunk2HTKFrames::reset() {
    m_static.reset();
    // An utterance abandoned without finish() must not lend its frames to the next one.
    m_dynamic.reset();
}

// The code follows HTK's parameter kinds: 6 is MFCC, 0x0300 joins the delta and acceleration bits,
// and 0x2000 marks c0. MFCC_D_A_0 thus gives 0x2306, and plain MFCC gives 6.
unsigned short NWavChunk2HTKFrames::parmCode() const {
    return static_cast<unsigned short>(6 + (m_bDynamic ? 0x0300 : 0) + (m_bC0 ? 0x2000 : 0));
}

// With 12 cepstra and c0 there are 13 static values, so a frame with dynamics holds 39.
unsigned int NWavChunk2HTKFrames::frameSize() const {
    return m_bDynamic ? 3 * m_nNumStatic : m_nNumStatic;
}

// Uses the shift in whole samples, so 11025 Hz gives 11025 / 110, about 100.2 frames per second,
// rather than 100. The shift is 0 until init() has run.
float NWavChunk2HTKFrames::getFrameRate() const {
    return static_cast<float>(m_nSampleRate) / static_cast<float>(m_nFrameShift);
}
