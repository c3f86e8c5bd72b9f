// NDecoderResults: the text printouts of the segmentations and of the frame assignment.
#include <functional>
#include <string>
#include <utility>

#include "results/ndecoderresults.h"
#include "results/nresultstext.h"

namespace {

// A segment column that walks its segmentation beside the state lines: the name of the segment
// holding position t, "????" where none does.
class CColumn {
public:
    // Starts on the name of the first segment, so that at() has to work out a name only when it
    // moves on.
    CColumn(NSegmentation const& segments, std::function<NString(NLabelItem const&)> name)
        : m_pCurrent(segments.firstElement()), m_name(std::move(name)), m_text("????") {
        if (m_pCurrent != nullptr)
            m_text = m_name(m_pCurrent->m_tValue);
    }
    // The walk goes forward only, so callers pass positions that never decrease. The returned
    // reference shows the column's own text, which a later at() or blank() on the same column
    // replaces.
    NString const& at(unsigned int const& t) {
        // A segment ends before start + length: one with start 0 and length 3 is left when t
        // reaches 3. The loop also passes over segments that lie wholly before t.
        while (m_pCurrent != nullptr && m_pCurrent->m_tValue.start + m_pCurrent->m_tValue.length <= t) {
            m_pCurrent = m_pCurrent->m_pNext;
            m_text = m_pCurrent == nullptr || t < m_pCurrent->m_tValue.start ? NString("????")
                                                                             : m_name(m_pCurrent->m_tValue);
        }
        return m_text;
    }
    // The dot stays until at() moves to another segment. A word that spans three states thus shows
    // its name on the first line and a dot on the other two.
    void blank() { m_text = NString("."); }

private:
    NSegmentation::NElement const* m_pCurrent;
    std::function<NString(NLabelItem const&)> m_name;
    NString m_text;
};

}  // namespace

// Without a token table the label number itself is the name.
NString NDecoderResults::phoneText(NLabelItem const& item) const {
    if (m_pTokens != nullptr)
        return (*m_pTokens)[item.label];
    return NString(std::to_string(item.label).c_str());
}

// One line per word with tab-separated start, length, name and acoustic score. Scores are stored
// as integers and scaled only for printing.
NString NDecoderResults::printWordSegmentation() {
    NSegmentation const& words = getWordSegmentation();
    const float s = inverseScale();
    std::string text;
    for (auto* p = words.firstElement(); p != nullptr; p = p->m_pNext) {
        NLabelItem const& w = p->m_tValue;
        AppendFormat(text, "%d\t%d\t%-8s\t%9.3f", static_cast<int>(w.start), static_cast<int>(w.length),
                     wordText(w).pointer(), static_cast<double>(w.acoustic * s));
        // Duration and language columns appear only with full results, so a reader of this text
        // must expect four or six columns.
        if (m_bFullResults)
            AppendFormat(text, "\t%7.3f\t%7.3f", static_cast<double>(w.duration * s),
                         static_cast<double>(w.lm * s));
        text += '\n';
    }
    return ToNString(text);
}

// The same columns as for words, but the name is not padded.
NString NDecoderResults::printPhoneSegmentation() {
    NSegmentation const& phones = getPhoneSegmentation();
    const float s = inverseScale();
    std::string text;
    for (auto* p = phones.firstElement(); p != nullptr; p = p->m_pNext) {
        NLabelItem const& ph = p->m_tValue;
        AppendFormat(text, "%d\t%d\t%s\t%9.3f", static_cast<int>(ph.start), static_cast<int>(ph.length),
                     phoneText(ph).pointer(), static_cast<double>(ph.acoustic * s));
        if (m_bFullResults)
            AppendFormat(text, "\t%7.3f\t%7.3f", static_cast<double>(ph.duration * s),
                         static_cast<double>(ph.lm * s));
        text += '\n';
    }
    return ToNString(text);
}

// The label of a state segment is its GMM number, so no name lookup is needed.
NString NDecoderResults::printStateSegmentation() {
    NSegmentation const& states = getStateSegmentation();
    const float s = inverseScale();
    std::string text;
    for (auto* p = states.firstElement(); p != nullptr; p = p->m_pNext) {
        NLabelItem const& st = p->m_tValue;
        AppendFormat(text, "%d\t%d\tGMM_%d\t%9.3f", static_cast<int>(st.start), static_cast<int>(st.length),
                     static_cast<int>(st.label), static_cast<double>(st.acoustic * s));
        if (m_bFullResults)
            AppendFormat(text, "\t%7.3f\t%7.3f", static_cast<double>(st.duration * s),
                         static_cast<double>(st.lm * s));
        text += '\n';
    }
    return ToNString(text);
}

// One line per state segment, with phone and word named only where they begin.
NString NDecoderResults::printVerboseStateSegmentation() {
    return printAlongStates(false);
}

// One line per frame, with phone and word repeated on each of them.
NString NDecoderResults::printFrameAssignment() {
    return printAlongStates(true);
}

// Walks the state segments in time order and lets one column each for phones and words keep pace,
// so the three segmentations are merged in a single pass.
NString NDecoderResults::printAlongStates(bool perFrame) {
    NSegmentation const& states = getStateSegmentation();
    NSegmentation const& phones = getPhoneSegmentation();
    NSegmentation const& words = getWordSegmentation();
    // The frame lines below read the per-frame arrays directly, so these have to be up to date
    // before the loop starts.
    if (m_bFullResults)
        doFrameLevelAssignments();
    const float s = inverseScale();
    // Each column points into its segmentation, so the lists must stay unchanged until the loop is
    // done.
    CColumn phone(phones, [this](NLabelItem const& item) { return phoneText(item); });
    CColumn word(words, [this](NLabelItem const& item) { return wordText(item); });
    std::string text;
    for (auto* p = states.firstElement(); p != nullptr; p = p->m_pNext) {
        NLabelItem const& st = p->m_tValue;
        const int gmm = static_cast<int>(st.label);
        if (!perFrame) {
            const unsigned int t = st.start;
            // Both names can be used in one call because each column owns its text.
            AppendFormat(text, "%d\t%d\tGMM_%d\t%s\t%-8s\t%9.3f", static_cast<int>(st.start),
                         static_cast<int>(st.length), gmm, phone.at(t).pointer(), word.at(t).pointer(),
                         static_cast<double>(st.acoustic * s));
            if (m_bFullResults)
                AppendFormat(text, "\t%7.3f\t%7.3f", static_cast<double>(st.duration * s),
                             static_cast<double>(st.lm * s));
            text += '\n';
            // Blanked after the line is written, so the next state shows a name only if a new
            // phone or word has begun by then.
            phone.blank();
            word.blank();
            continue;
        }
        // The frames of a state run from its start up to, but not including, start plus length; a
        // state of length 0 prints nothing.
        for (unsigned int t = st.start; t < st.start + st.length; ++t) {
            // The pointers hold until the next at() on the same column, which is not before the
            // next frame.
            char const* phoneName = phone.at(t).pointer();
            char const* wordName = word.at(t).pointer();
            // With full results each frame shows its own three scores. Otherwise the state's whole
            // acoustic score stands on its first frame and the rest show 0: a state of three
            // frames scoring 30 gives 30, 0 and 0 before scaling, so the column still adds up to
            // the state's score.
            if (m_bFullResults)
                AppendFormat(text, "%d\t1\tGMM_%d\t%s\t%s\t%9.6f\t%7.6f\t%7.6f\n", static_cast<int>(t), gmm,
                             phoneName, wordName, static_cast<double>(m_acoustic[t] * s),
                             static_cast<double>(m_duration[t] * s), static_cast<double>(m_lm[t] * s));
            else
                AppendFormat(text, "%d\t1\tGMM_%d\t%s\t%s\t%9.6f\n", static_cast<int>(t), gmm, phoneName,
                             wordName, static_cast<double>((t == st.start ? st.acoustic : 0) * s));
        }
    }
    return ToNString(text);
}
