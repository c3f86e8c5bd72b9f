#pragma once
// Places the phones of a script line in its recording: espeak-ng's phoneme events aligned
// with the line's phone string by the letters each phoneme may stand for.
#include <map>
#include <string>
#include <vector>

struct SpokenPhoneme {
    long sample;
    std::string name;
};

// espeak-ng phoneme name -> letters it may stand for ("#" pause, "-" part of a neighbour).
using PhonemeLetters = std::map<std::string, std::string>;

bool ReadPhonemeLetters(const std::string& path, PhonemeLetters* table, std::string* error);

// The phoneme events of a recording ("NNN.phn": start sample and name a line); empty when the
// file cannot be read.
std::vector<SpokenPhoneme> ReadSpokenPhonemes(const std::string& path);

// How the letters met the phonemes: letters placed by a phoneme that stands for them, by a
// phoneme of another letter, and letters no phoneme placed (they share the gap around them);
// phonemes left without a letter (those that belong to a neighbour not counted).
struct AlignTally {
    long exact = 0;
    long substituted = 0;
    long unplaced = 0;
    long extraPhonemes = 0;
};

// Start sample of every letter of `letters` in a recording of `samples` samples; the end of a
// letter is the start of the next one (the last ends with the recording). `vowels` are the
// alphabet's vowel letters: a phoneme costs less for a letter of its own kind.
std::vector<long> AlignLetters(const std::string& letters, const std::vector<SpokenPhoneme>& spoken,
                               const PhonemeLetters& table, long samples, const std::string& vowels,
                               AlignTally* tally = nullptr);
