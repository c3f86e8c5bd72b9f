// The tagger's entry for one sentence: the class of every byte, the corrections that keep
// numbers and ellipses whole, then the lattice and the search.
#include "hsyn_nlp_tagger.h"

#include <cstring>

char CharTag(unsigned char in) {
    if (in >= 0x80)
        return 'H';
    if (in == '\n')
        return '#';
    if (in >= '0' && in <= '9')
        return 'N';
    if ((in >= 'A' && in <= 'Z') || (in >= 'a' && in <= 'z'))
        return 'E';
    switch (in) {
        case ' ':
            return 'S';
        case ',':
        case ':':
        case '/':
            return ',';
        case '!':
        case '?':
            return '?';
        case '.':
            return '.';
        case '`':
        case '<':
        case '(':
        case '{':
        case '[':
            return 'O';
        case '\'':
        case '"':
        case '>':
        case ')':
        case '}':
        case ']':
            return 'C';
        case '-':
        case '~':
            return '-';
        case '%':
            return '@';
        case '$':
            return '!';
        default:
            return '*';
    }
}

void TagAdjust(int bufPtr, MAContext* macptr) {
    char* tag = macptr->buffer_tag;
    for (int i = 1; i < bufPtr; ++i) {
        const char before = tag[i - 1], after = tag[i + 1];
        if ((tag[i] == ',' || tag[i] == '.') && before == 'N' && after == 'N')
            tag[i] = 'N';
        else if (tag[i] == '.' && before == '*')
            tag[i] = '*';
        else if (tag[i] == '.' && before == '.')
            tag[i - 1] = tag[i] = '*';
    }
}

char GetPos(char ch) {
    switch (ch) {
        case '!':
            return TagIdx("sy");
        case '*':
            return TagIdx("so");
        case ',':
            return TagIdx("sc");
        case '-':
            return TagIdx("sd");
        case '.':
        case '?':
            return TagIdx("se");
        case '@':
            return TagIdx("su");
        case 'C':
            return TagIdx("sr");
        case 'E':
            return TagIdx("fw");
        case 'N':
            return TagIdx("nb");
        case 'O':
            return TagIdx("sl");
        case '$':
            return TagIdx("INI");
        default:
            return TagIdx("FIN");
    }
}

void MAT(const char* str, MAContext* macptr) {
    macptr->senPtr = 1;
    macptr->smPtr = macptr->morPtr = macptr->reaPtr = -1;
    // The buffer keeps the text's first 510 bytes (a two-byte character whole) and the end class.
    int n = 0;
    while (n < SENTENCE_BYTES - 2 && str[n] != 0 && str[n] != '\r' && str[n] != '\n')
        ++n;
    if (n == SENTENCE_BYTES - 2 && static_cast<unsigned char>(str[n - 1]) >= 0x80) {
        int lead = 0;  // a lead byte cut from its trail byte is dropped
        for (int i = 0; i < n; i += static_cast<unsigned char>(str[i]) >= 0x80 ? 2 : 1)
            lead = i;
        if (lead == n - 1)
            --n;
    }
    std::memcpy(macptr->buffer, str, n);
    macptr->buffer[n] = 0;
    for (int i = 0; i < n; ++i) {
        if (macptr->buffer[i] >= 0x80 && i + 1 < n) {
            macptr->buffer_tag[i] = macptr->buffer_tag[i + 1] = 'H';
            ++i;
        } else {
            macptr->buffer_tag[i] = macptr->buffer[i] >= 0x80 ? '*' : CharTag(macptr->buffer[i]);
        }
    }
    macptr->buffer_tag[n] = '#';
    macptr->buffer_tag[n + 1] = 0;
    TagAdjust(n, macptr);
    GetLattice(macptr);
    Viterbi(macptr);
}
