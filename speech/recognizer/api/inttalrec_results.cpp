// The end of a run: the first pass is stopped and its phone string searched against the lexicons,
// the list is rescored over the kept frames and verified into the final text.
#include <vector>

#include "api/inttalrec.h"
#include "api/talrec_stages.h"
#include "base/nerror.h"
#include "results/nresultslist.h"
#include "search/tsworddecoder.h"

namespace {

constexpr unsigned int kAllFields = 0xFFFFFFFFu;
constexpr unsigned int kFewestPhones = 7;
constexpr unsigned int kMostPhones = 24;
// Mean rescoring gain per frame over the first pass below which a result is not verified.
constexpr double kVerificationThreshold = -1.255332;

unsigned int CountFields(NString const& text, char const* separators) {
    NArray<NString> fields;
    text.split(fields, NString(separators), kAllFields);
    return fields.size();
}

// Whether the list holds a hypothesis at all.
bool HasLine(NString const& list) {
    return list.strip("\n\r\t ").length() != 0;
}

// The first `count` lines of a rescored list, each with the rescoring decode's score.
NString DecodedLines(NString const& list, unsigned int count, float score) {
    NArray<NString> lines;
    list.split(lines, NString("\n"), kAllFields);
    NString decoded;
    for (unsigned int i = 0; i < lines.size() && i < count; ++i) {
        NString text, line;
        float listed = 0.0f;
        NResultsList::splitHypothesisIgnoringKey(lines[i], text, listed);
        decoded += line.printf("%s [%.3f]\n", text.pointer(), static_cast<double>(score));
    }
    return decoded;
}

NString PredefinedLine(NString const& word) {
    return NString(" !ENTER ") + word + NString(" !EXIT :: ") + word + NString("\n");
}

// The words of a key as one text: the phrase path without its markers and grammar signs.
NString SpelledKey(NString const& key) {
    static char const* const kDropped[] = {"|", ":", ",", "(", ")", "[", "]", "*", "!ENTER", "!EXIT"};
    NArray<NString> parts;
    key.split(parts, NString("\n\r\t "), kAllFields);
    NString spelled;
    for (unsigned int i = 0; i < parts.size(); ++i) {
        bool dropped = false;
        for (char const* mark : kDropped)
            dropped = dropped || parts[i] == mark;
        if (!dropped)
            spelled += parts[i];
    }
    return spelled;
}

}  // namespace

NString IntTalRec::MakeResults(NString const& words) {
    NArray<NString> parts;
    words.split(parts, NString(","), kAllFields);
    NString list;
    for (unsigned int i = 0; i < parts.size(); ++i)
        list += PredefinedLine(parts[i]);
    return list;
}

NString IntTalRec::AddResults(NString const& list, NString const& words) {
    NResultsList parsed;
    parsed.parse(list);
    if (parsed.size() == 0)
        return list;
    NArray<NString> given;
    words.split(given, NString(","), kAllFields);
    std::vector<NString> remaining;
    for (unsigned int i = 0; i < given.size(); ++i)
        remaining.push_back(given[i]);
    NString out;
    for (unsigned int i = 0; i < parsed.size(); ++i) {
        NResultsListItem const& item = parsed[i];
        out += item.key() + NString(" :: ") + item.words() + NString("\n");
        const NString spelled = SpelledKey(item.key());
        for (auto it = remaining.begin(); it != remaining.end(); ++it)
            if (*it == spelled) {
                remaining.erase(it);
                break;
            }
    }
    for (NString const& word : remaining)
        out += PredefinedLine(word);
    return out;
}

void IntTalRec::RejectMonophoneResults(NString& phones) {
    const unsigned int count = CountFields(phones, " ");
    if (count < kFewestPhones || count > kMostPhones)
        phones = "";
}

void IntTalRec::endWave() {
    m_acAnal.endfeed();
    advanceRecognition();
    // Input that gave no frame at all ends here.
    if (!m_bSpeechEnded)
        noteEndOfInput();
    TSWordDecoder& words = m_decoder.decoder();
    m_fFirstPassScore = words.stop();
    m_frames = words.dataBuffer();
    m_iState = kInputEnded;
    m_decoder.getChannelNormalisation();
    m_decoder.setNormalChannelNormalisation();
    m_sWorking = words.results().getWordList();
    if (!m_bSearchActive) {
        NString decoded;
        m_decoder.getResultsString(decoded);
        m_sFinal = decoded;
    }
    if (m_sWorking.length() == 0 || CountFields(m_sWorking, "\n\r\t ") < m_nMinSymbols) {
        m_sWorking = m_sFinal = "";
        m_iState = kFinalResults;
    }
}

NString IntTalRec::preresults() {
    require(In(kRecognising), "TalRec: preresults() can only be called when recognition started");
    endWave();
    m_sPhoneString = m_sWorking;
    RejectMonophoneResults(m_sWorking);
    TalRecStages::close(1);
    // No phone string worth a phrase: nothing is searched or rescored.
    if (m_iState == kFinalResults || m_sWorking.length() == 0) {
        m_sWorking = m_sFinal = m_sFirstPass = "";
        m_iState = kFinalResults;
    } else if (!m_bSearchActive) {
        if (m_bPredefinedOnly)
            m_sWorking = MakeResults(m_sPredefined);
    } else {
        m_sWorking = m_searcher.search(m_sWorking);
        if (m_bAddPredefined && m_sWorking.length() != 0)
            m_sWorking = AddResults(m_sWorking, m_sPredefined);
        m_searcher.resultsProcessor().process(m_sWorking, m_sFirstPass);
        // The processor answers an empty list with a bare line end.
        if (!HasLine(m_sFirstPass))
            m_sFirstPass = "";
        TalRecStages::close(2);
    }
    if (m_iState != kFinalResults)
        m_iState = kFirstPassResults;
    succeeded();
    return m_sFirstPass;
}

NString IntTalRec::results() {
    require(In(kRecognising) | In(kFirstPassResults) | In(kFinalResults),
            "TalRec: results() can only be called when recognition started or just finished");
    if (m_iState == kRecognising)
        preresults();
    if (m_iState == kFirstPassResults) {
        // The searcher's raw keys join words with " - ", which no grammar list holds: the
        // rescorer gets the processed first-pass keys, or the predefined list as it stands.
        const NString list = m_bSearchActive ? m_sFirstPass : m_sWorking;
        if (m_bRescoreActive && HasLine(list)) {
            bool rescored = false;
            m_sWorking = m_rescorer.rescore(list, m_frames, m_nFrameCount, rescored);
            m_fRescoreScore = m_rescorer.lastScore();
            if (!rescored) {
                m_sFinal = m_sWorking;
            } else {
                // Verified are the lines the decode confirmed, by the decode's own score: the
                // list's scores are the lexicon search's, which no first-pass score measures.
                NRResultsProcessor& verification = m_rescorer.resultsProcessor();
                verification.setVerificationFactor(m_fFirstPassScore, static_cast<float>(m_nFrameCount));
                verification.process(DecodedLines(m_sWorking, m_rescorer.lastMatches(), m_fRescoreScore),
                                     m_sFinal);
            }
            m_sFinal.chomp();
            if (m_sFinal.length() == 0)
                m_iReason = kRejected;
        }
        m_sWorking = "";
        m_iState = kFinalResults;
    }
    TalRecStages::close(3);
    succeeded();
    return m_sFinal;
}

int IntTalRec::verification() {
    require(In(kFinalResults), "TalRec: verification() can only be called after result()");
    NResultsList list;
    list.parse(m_sFinal);
    succeeded();
    if (list.size() == 0 || list[0].words().length() == 0 || m_frames.size() == 0)
        return 0;
    const double gain = (static_cast<double>(m_fRescoreScore) - static_cast<double>(m_fFirstPassScore)) /
                        static_cast<double>(m_frames.size());
    return gain > kVerificationThreshold ? 1 : 0;
}

int IntTalRec::verification(char const*, FILE*) {
    return verification();
}
