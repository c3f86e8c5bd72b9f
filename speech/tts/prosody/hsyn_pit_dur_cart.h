// The prosody trees of the phone targets: a pitch and the durations of the left and right half
// of a phone, each with its deviation, from the 20-byte feature vector of the phone labels
// (boundaries and phone indices of the phone and its neighbours, the phrase's look-ahead phone
// and position class for the pitch, then the syllable's fields).
#pragma once

void PitCART(const unsigned char* D, unsigned char* pit, unsigned char* dev);
void LDurCART(const unsigned char* D, unsigned char* dur, unsigned char* dev);
void RDurCART(const unsigned char* D, unsigned char* dur, unsigned char* dev);

// The deeper levels of the pitch and left-duration trees, one subtree per branch that the upper
// levels leave open (numbered in the order of the trees).
constexpr int PITCH_SUBTREES = 23;
constexpr int LDUR_SUBTREES = 15;
struct CartLeaf {
    unsigned char value, dev;
};
CartLeaf PitchSubtree(int branch, const unsigned char* D);
CartLeaf LeftDurationSubtree(int branch, const unsigned char* D);
