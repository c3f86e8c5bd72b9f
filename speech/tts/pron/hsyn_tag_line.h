// One line of text through the front end as far as the word-and-tag sentence record: text
// normalisation (free-text mode), the driver's conversion sentence by sentence, tagging and
// pronunciation. The shared path of tts_tag and of the tests that read its records.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SENTENCE;
struct TTS_INFO;

struct TaggedWord {
    std::string written;     // CP949
    std::string pronounced;  // CP949, punctuation as the record holds it
    int bi;
    std::string morphemes;  // "FORM/TAG+FORM/TAG..." with the record's tag names, CP949
};
using TaggedSentence = std::vector<TaggedWord>;

constexpr size_t TAG_LINE_MAX = 199;  // the normaliser reads messages of at most 199 bytes

// Normalises one CP949 line and hands the tagged record of each of its sentences to `each`, with
// the working record that holds it (the dictionary loaded). False with the reason when the line
// is too long or holds no text.
bool TagSentences(const std::string& cp949, const std::function<void(SENTENCE&, TTS_INFO&)>& each,
                  std::string* problem);
// Tags one CP949 line (the dictionary loaded). False with the reason when the line is too long
// or holds no text; sentences that yield no word are left out.
bool TagLine(const std::string& cp949, std::vector<TaggedSentence>* sentences, std::string* problem);
