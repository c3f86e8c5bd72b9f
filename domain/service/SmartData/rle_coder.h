#pragma once
// Run-length code of the map snapshots sent to the phone: byte pairs (value, count), count 1 to
// 255. The code of n bytes is at most 2n bytes.
class CRLECoder {
public:
    // Returns the code length; 0 for no input.
    static int EncodeRLE(char* out, const char* in, unsigned int n);
    // Returns the decoded length.
    static int DecodeRLE(char* out, const char* in, unsigned int n);
};
