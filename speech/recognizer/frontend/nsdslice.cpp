/*
 * Turns the amplitude of each tracked frame into a level of 0, 1 or 2, working through the list in
 * index order. After init has set the presets and applied the options, run resumes behind the last
 * frame it sliced and stops at the first untracked one, so it can be called whenever the tracker
 * has added levels. The last index and the cursor carry the position between calls, and reset must
 * clear them before another list is started. At the end of input, finish slices what is left and
 * insists that the tail has a level.
 */
#include "frontend/nsdslice.h"

#include "base/nerror.h"
#include "frontend/nsdcfg.h"

namespace {

// The literals in setDefault already contain this factor, for example 5 * 0.7 * 65536 = 229376, so
// they have to change along with it.
constexpr float kDefaultAmpScale = 0.7f;

int Scaled(int const& value, float const& scale) {
    return static_cast<int>(static_cast<float>(value) * scale * 65536.0f);
}

}  // namespace

NSDSlicer::NSDSlicer()
    : m_initialised(false),
      m_offset1(0),
      m_offset2(0),
      m_alpha(0),
      m_minSig(0),
      m_ampScale(kDefaultAmpScale),
      m_lastIndex(-1) {}

void NSDSlicer::init(NString const& cfg, bool const& cfgIsText) {
    if (m_initialised)
        Error::chuck("NSDSlicer::init() - slicer already initialised");
    setDefault();
    loadOptions(cfg, cfgIsText);
    m_initialised = true;
    reset();
}

void NSDSlicer::setDefault() {
    m_offset1 = 229376;
    m_offset2 = 504627;
    m_alpha = 51;
    m_minSig = 504627;
    m_ampScale = kDefaultAmpScale;
}

void NSDSlicer::loadOptions(NString const& cfg, bool const& cfgIsText) {
    NSDConfig config;
    if (!config.load(cfg, cfgIsText))
        return;
    float real = 0.0f;
    int whole = 0;
    // The scale is read first because the options below are multiplied by it. An option not
    // reported as changed keeps its preset, which was scaled by 0.7.
    if (config.changedReal("SLICE_AMPSCALE", kDefaultAmpScale,
                           "NSDSlicer::loadOptions() - ampScale (=%f) cannot be negative", real))
        m_ampScale = real;
    if (config.changedInt("SLICE_MINSIG", 11, "NSDSlicer::loadOptions() - minSig (=%d) cannot be negative",
                          whole))
        m_minSig = Scaled(whole, m_ampScale);
    if (config.changedInt("SLICE_OFFSET1", 5, "NSDSlicer::loadOptions() - offset1 (=%d) cannot be negative",
                          whole))
        m_offset1 = Scaled(whole, m_ampScale);
    if (config.changedInt("SLICE_OFFSET2", 11, "NSDSlicer::loadOptions() - offset2 (=%d) cannot be negative",
                          whole))
        m_offset2 = Scaled(whole, m_ampScale);
    if (config.changedReal("SLICE_ALPHA", 0.2f, "NSDSlicer::loadOptions() - alpha (=%f) cannot be negative",
                           real))
        m_alpha = static_cast<int>(real * 256.0f);
}

void NSDSlicer::reset() {
    m_lastIndex = -1;
    m_cursor.clear();
}

bool NSDSlicer::run(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDSlicer::run() - slicer not initialised");
    if (frames.size() == 0)
        return false;
    // A tail behind the last sliced index means the list was replaced without a reset. The
    // comparison is made in long long because -1 would turn into a huge value against an unsigned
    // index.
    if (static_cast<long long>(frames.tail().getIndex()) < m_lastIndex)
        Error::chuck("NSDSlicer::run() - tail index inferior to memorised index");
    NSDCursor::Element* p = m_cursor.find(frames, static_cast<unsigned int>(m_lastIndex + 1));
    if (p == nullptr || !p->m_tValue.isTracked())
        return false;
    for (; p != nullptr && p->m_tValue.isTracked(); p = p->m_pNext) {
        NSDFrame& record = p->m_tValue;
        m_lastIndex = static_cast<int>(record.getIndex());
        const int a = record.getAmplitude();
        const int lower = record.getLower();
        // Multiplies the span above m_minSig by the Q8 weight and rounds to the nearest unit: with
        // levels 655360 and 1966080, 806093 * 51 / 256 gives 160589. A span below m_minSig makes d
        // negative and lowers both boundaries.
        const int d = (((m_alpha * (record.getUpper() - m_minSig - lower)) >> 7) + 1) >> 1;
        unsigned int level = 2;
        if (a < lower + m_offset1 + d)
            level = 0;
        else if (a < lower + m_offset2 + d)
            level = 1;
        record.addSlice(level);
        m_cursor.remember(frames, p);
    }
    return true;
}

void NSDSlicer::finish(NLinkedList<NSDFrame>& frames) {
    if (!m_initialised)
        Error::chuck("NSDSlicer::finish() - slicer not initialised");
    if (frames.size() == 0)
        return;
    run(frames);
    if (!frames.tail().isSliced())
        Error::chuck(
            "NSDSlicer::finish() - last frame in the queue not sliced; it should not be possible at that "
            "point.");
}
