// The duration tree of the right half of a phone: a duration and its deviation from the 20-byte
// feature vector of the phone labels (boundaries and phone indices of the phone and its
// neighbours, then the syllable's fields from D5 on).
#pragma once

void RDurCART(const unsigned char* D, unsigned char* dur, unsigned char* dev);
