/*
 * Gives every frame a lower level, an upper level and a threshold. In continuous mode, run waits
 * for the start-up window, seeds the lower level from its median and then works through the frames
 * in order, each one moving the levels that judge the next. In one-shot mode, run does nothing and
 * finish computes one set of levels from the whole list. Init must come first, and reset is needed
 * between utterances because finish leaves the tracker in its end-of-input state.
 */
#include "frontend/nsdtrack.h"

#include <algorithm>
#include <vector>

#include "base/nerror.h"
#include "frontend/nsdcfg.h"

namespace {

// The preset literals in setDefault already include this factor, as in 100 * 0.7 * 65536 =
// 4587520, so changing it here does not move them.
constexpr float kDefaultAmpScale = 0.7f;

int Q16(float const& value) {
    return static_cast<int>(value * 65536.0f);
}

// Frames in a duration of `seconds`, as the options count them.
unsigned int Frames(float const& seconds, unsigned int const& rate) {
    // The 0.01 keeps a product that rounding left just under a whole number from losing a frame in
    // the cut to an integer.
    return static_cast<unsigned int>(seconds * static_cast<float>(rate) + 0.01f);
}

// A per-second decay of `perSecond` option units, per frame in Q16.
int Decay(float const& perSecond, float const& scale, unsigned int const& rate) {
    // For example 14.3 * 0.7 / 100 * 65536 is 6560 per frame at 100 frames a second.
    return Q16(perSecond * scale / static_cast<float>(rate));
}

// The option units scaled to Q16 with the small lift the tracker's integer options get.
int Lifted(int const& value, float const& scale) {
    // The lift is about 0.66 of a Q16 unit: an option of 3 at scale 0.7 gives 137625.6, which
    // becomes 137626 instead of being cut to 137625.
    return Q16(static_cast<float>(value) * scale + 0.00001f);
}

}  // namespace

NSDTracker::NSDTracker()
    : m_initialised(false),
      m_oneShot(false),
      m_finished(false),
      m_bootstrap(true),
      m_ampScale(kDefaultAmpScale),
      m_sniffSize(0),
      m_minSig(0),
      m_switchOffset(0),
      m_initUpper(0),
      m_initLower(0),
      m_uDecay(0),
      m_lDecayUp(0),
      m_lDecayDown(0),
      m_timeOut(0),
      m_alpha(0),
      m_timeScale(0),
      m_threshold(0),
      m_upper(0),
      m_lower(0),
      m_aboveCount(0),
      m_lastIndex(0) {}

void NSDTracker::init(bool const& oneShot, unsigned int const& timeScale, NString const& cfg,
                      bool const& cfgIsText) {
    if (m_initialised)
        Error::chuck("NSDTracker::init() - tracker already initialised");
    if (timeScale == 0)
        Error::chuck("NSDTracker::init() - time scale (=%d) has to be strictly positive",
                     static_cast<int>(timeScale));
    // Both members must be set before setDefault and loadOptions, which read the mode to decide
    // what to fill in and the rate to turn seconds into frames.
    m_oneShot = oneShot;
    m_timeScale = timeScale;
    setDefault();
    loadOptions(cfg, cfgIsText);
    m_upper = m_initUpper;
    m_lower = m_initLower;
    m_finished = false;
    m_bootstrap = true;
    m_cursor.clear();
    m_initialised = true;
}

void NSDTracker::setDefault() {
    m_ampScale = kDefaultAmpScale;
    m_minSig = 504627;
    // One-shot tracking uses no decay, window or timeout, so those members keep the constructor's
    // zeros.
    if (m_oneShot)
        return;
    const double rate = static_cast<double>(m_timeScale);
    m_sniffSize = static_cast<unsigned int>(rate * 0.3 + 0.01);
    m_switchOffset = 137626;
    m_initUpper = 0;
    m_initLower = 4587520;
    m_uDecay = static_cast<int>(10.009999829530717 / rate * 65536.0);
    m_lDecayUp = m_uDecay;
    m_lDecayDown = static_cast<int>(20.99999964237213 / rate * 65536.0);
    m_timeOut = static_cast<unsigned int>(rate * 2.0 + 0.01);
    m_alpha = 51;
}

void NSDTracker::loadOptions(NString const& cfg, bool const& cfgIsText) {
    NSDConfig config;
    if (!config.load(cfg, cfgIsText))
        return;
    float real = 0.0f;
    int whole = 0;
    // The scale comes first because the amplitude options and decays below use it. Options not
    // reported as changed keep presets scaled by 0.7, even when the scale itself has changed.
    if (config.changedReal("TRACK_AMPSCALE", kDefaultAmpScale,
                           "NSDTracker::loadOptions() - ampScale (=%f) cannot be negative", real))
        m_ampScale = real;
    const float s = m_ampScale;
    if (config.changedInt("TRACK_MINSIG", 11, "NSDTracker::loadOptions() - minSig (=%d) cannot be negative",
                          whole))
        m_minSig = Lifted(whole, s);
    if (m_oneShot)
        return;
    const unsigned int r = m_timeScale;
    if (config.changedReal("TRACK_SNIFFTIME", 0.3f,
                           "NSDTracker::loadOptions() - sniffsize (=%f) cannot be negative", real))
        m_sniffSize = Frames(real, r);
    if (config.changedInt("TRACK_SWITCHOFFSET", 3,
                          "NSDTracker::loadOptions() - switchOffset (=%d) cannot be negative", whole))
        m_switchOffset = Lifted(whole, s);
    if (config.changedInt("TRACK_INITUPPER", 0,
                          "NSDTracker::loadOptions() - initUpper (=%d) cannot be negative", whole))
        m_initUpper = Q16(static_cast<float>(whole) * s);
    if (config.changedInt("TRACK_INITLOWER", 100,
                          "NSDTracker::loadOptions() - initLower (=%d) cannot be negative", whole))
        m_initLower = Q16(static_cast<float>(whole) * s);
    if (config.changedReal("TRACK_UDECAY", 14.3f,
                           "NSDTracker::loadOptions() - uDecay (=%f) cannot be negative", real))
        m_uDecay = Decay(real, s, r);
    if (config.changedReal("TRACK_LDECAYUP", 14.3f,
                           "NSDTracker::loadOptions() - lDecayUp (=%f) cannot be negative", real))
        m_lDecayUp = Decay(real, s, r);
    if (config.changedReal("TRACK_LDECAYDOWN", 30.0f,
                           "NSDTracker::loadOptions() - lDecayDown (=%f) cannot be negative", real))
        m_lDecayDown = Decay(real, s, r);
    if (config.changedReal("TRACK_TIMEOUT", 2.0f,
                           "NSDTracker::loadOptions() - timeOut (=%f) cannot be negative", real))
        m_timeOut = Frames(real, r);
    if (config.changedReal("TRACK_ALPHA", 0.2f,
                           "NSDTracker::loadOptions() - m_alpha (=%f) cannot be negative", real))
        m_alpha = static_cast<int>((real + 0.00001f) * 256.0f);
}

// The count, threshold and last index are left alone, because the bootstrap branch of runULTracker
// renews them before they are read.
void NSDTracker::reset() {
    m_bootstrap = true;
    m_upper = m_initUpper;
    m_lower = m_initLower;
    m_finished = false;
    m_cursor.clear();
}

// The threshold lies m_switchOffset above the lower level, plus the Q8-weighted, rounded part of
// the span beyond m_minSig. With levels 655360 and 1966080 and the presets it is 655360 + 137626 +
// 160589 = 953575.
void NSDTracker::setThreshold() {
    m_threshold = m_lower + m_switchOffset + ((((m_alpha * (m_upper - m_minSig - m_lower)) >> 7) + 1) >> 1);
}

// The upper level jumps to a louder amplitude at once but falls by one fixed step per call. That
// step can take it below m_lower + m_minSig by at most one decay; the next call lifts it again
// through the candidate.
void NSDTracker::setUpper(int const& amplitude) {
    const int candidate = std::max(amplitude, m_lower + m_minSig);
    if (candidate > m_upper)
        m_upper = candidate;
    else
        m_upper -= m_uDecay;
}

// The lower level moves by fixed steps instead of jumping to the amplitude, and with the presets
// it falls about twice as fast as it rises. An amplitude equal to it counts as a rise. The upper
// level is then pushed up where needed to keep the minimum distance.
void NSDTracker::setLower(int const& amplitude) {
    if (amplitude < m_lower)
        m_lower -= m_lDecayDown;
    else
        m_lower += m_lDecayUp;
    if (m_upper < m_lower + m_minSig)
        m_upper = m_lower + m_minSig;
}

// Reports false until the window is full, unless input has ended, when the frames at hand must do.
// For an even count the index n / 2 picks the higher middle value, such as element 15 of 30.
// Sorting works on a copy, so the list keeps its order.
bool NSDTracker::medianN(NLinkedList<NSDFrame> const& frames, int& median) const {
    if (!m_finished && frames.size() < m_sniffSize)
        return false;
    const unsigned int n = std::min(m_sniffSize, frames.size());
    if (n == 0)
        frames[0];  // the list's index error
    std::vector<int> amplitudes;
    amplitudes.reserve(n);
    auto* p = frames.firstElement();
    for (unsigned int i = 0; i < n; ++i, p = p->m_pNext)
        amplitudes.push_back(p->m_tValue.getAmplitude());
    std::sort(amplitudes.begin(), amplitudes.end());
    median = amplitudes[n / 2];
    return true;
}

bool NSDTracker::runULTracker(NLinkedList<NSDFrame>& frames) {
    NSDCursor::Element* p = nullptr;
    if (m_bootstrap) {
        int median = 0;
        if (!medianN(frames, median))
            return false;
        // The median can pull the starting level down but not up, so a loud start does not raise
        // the background estimate.
        m_lower = std::min(m_lower, median);
        m_aboveCount = 0;
        setThreshold();
        m_bootstrap = false;
        // The frames held back while the window filled are now tracked from the head.
        p = frames.firstElement();
    } else {
        p = m_cursor.find(frames, m_lastIndex + 1);
        if (p == nullptr)
            return false;
    }
    for (; p != nullptr; p = p->m_pNext) {
        NSDFrame& record = p->m_tValue;
        m_lastIndex = record.getIndex();
        const int a = record.getAmplitude();
        // The frame is judged by the threshold left by its predecessor; the value stored with it
        // below is the one updated afterwards.
        if (a > m_threshold) {
            ++m_aboveCount;
            // After m_timeOut frames in a row above the threshold, the stretch is treated as a new
            // background and the lower level climbs until the threshold catches up. With a timeout
            // of 200, frames 1 to 199 move the upper level and frame 200 is the first to raise the
            // lower one.
            if (m_aboveCount < m_timeOut)
                setUpper(a);
            else
                setLower(a);
        } else {
            m_aboveCount = 0;
            setLower(a);
        }
        setThreshold();
        record.addTrack(m_lower, m_upper, m_threshold, m_aboveCount);
        m_cursor.remember(frames, p);
    }
    return true;
}

void NSDTracker::runOneShot(NLinkedList<NSDFrame>& frames) {
    if (!m_finished)
        Error::chuck(
            "NSDTracker::runOneShot - this method can only be called if there will be no more frames fed "
            "to the  detector. Therefore, it can only be used by  NSDTracker::finish().");
    if (frames.size() == 0)
        return;
    int lowest = frames.head().getAmplitude();
    int highest = lowest;
    for (auto* p = frames.firstElement(); p != nullptr; p = p->m_pNext) {
        lowest = std::min(lowest, p->m_tValue.getAmplitude());
        highest = std::max(highest, p->m_tValue.getAmplitude());
    }
    // A nearly flat utterance still gets a distance of m_minSig, which keeps the midpoint
    // threshold above its lowest amplitude.
    const int upper = std::max(highest, lowest + m_minSig);
    const int threshold = (upper + lowest) / 2;
    for (auto* p = frames.firstElement(); p != nullptr; p = p->m_pNext)
        p->m_tValue.addTrack(lowest, upper, threshold, 0);
}

bool NSDTracker::run(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDTracker::run() - NSDTracker::init() has to be called before running");
    if (frames.size() == 0 || m_oneShot)
        return false;
    return runULTracker(frames);
}

void NSDTracker::finish(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDTracker::finish() - NSDTracker::init() has to be called before running");
    // Must be set before the tracking calls: it lets medianN accept a short window and runOneShot
    // run at all. It is set for an empty list too and stays set until reset.
    m_finished = true;
    if (frames.size() == 0)
        return;
    if (m_oneShot)
        runOneShot(frames);
    else
        runULTracker(frames);
}
