#pragma once
// Letter-to-sound models: one classification tree per letter, each asking about the letters
// around the current one and ending in a leaf that gives the letter's phone text. Models load
// from ".lts" files; a file that breaks the format is refused whole.
#include "g2p/g2p_support.h"

struct CPTP_ltsfield {
    int kind;            // 1 text field, 0 number field
    int width;           // 1, 2 or 4 bytes
    CPTP_array* values;  // text fields: the value table
    int bias;            // number fields: stored value minus bias is the number
};

// Nodes 0 to L-1 are the leaves, L to L+Q-1 the questions.
struct CPTP_ltstree {
    int leafSize;
    int questionSize;
    int leafCount;
    int questionCount;
    CPTP_array* leafFields;
    CPTP_array* questionFields;
    unsigned char* leaves;
    unsigned char* questions;
    char* letter;
    int bigEndian;
};

struct CPTP_lts {
    CPRC_dict* letters;  // letter -> tree number from 1
    CPTP_array* trees;
    int width;  // padding characters on each side of a word
    CPTP_dystr* work;
    CPTP_dystr* output;
    void* ctx;
};

constexpr int CPTP_LTS_MAX_TREES = 2000;

// The model of the file, or null when it cannot be read or breaks the format.
CPTP_lts* CPTP_cartlts_load(void* ctx, const char* path, int byteorder, const _ZPH_G2P_Param* param);
// The word's phones; valid until the model's next conversion.
const char* CPTP_runlts(CPTP_lts* model, const char* word, int unused);
void CPTP_lts_delete(CPTP_lts* model);
// Builds a tree from the `length` bytes of its serialised form, its node values stored in the
// given byte order (non-zero: big-endian); null when the form is broken or an index, a child or
// a loop of questions would lead the walk outside the tree.
CPTP_ltstree* CPTP_deserialise_ltstree(void* ctx, const char* data, int length, int byteorder);
const char* CPTP_ltstree_walk(const CPTP_lts* model, const CPTP_ltstree* tree, int node, const char* window);

CPTP_lts* CPTP_lts_new(void* ctx);
// 0 when the letter already has a tree (a model holds one tree per letter) or memory runs out.
int CPTP_lts_addtree(void* ctx, CPTP_lts* model, CPTP_ltstree* tree);

CPTP_ltstree* CPTP_ltstree_new(void* ctx);
void CPTP_ltstree_delete(void* ctx, CPTP_ltstree* tree);
const char* CPTP_ltstree_addterminalnodes(void* ctx, CPTP_ltstree* tree, int count, int size,
                                          const char* data);
const char* CPTP_ltstree_addnonterminalnodes(void* ctx, CPTP_ltstree* tree, int count, int size,
                                             const char* data);
int CPTP_ltstree_addterminalfield(void* ctx, CPTP_ltstree* tree, CPTP_ltsfield* field);
int CPTP_ltstree_addnonterminalfield(void* ctx, CPTP_ltstree* tree, CPTP_ltsfield* field);
int CPTP_ltstree_addltr(void* ctx, CPTP_ltstree* tree, const char* text);

CPTP_ltsfield* CPTP_ltsfield_new(void* ctx, int kind, int width);
int CPTP_ltsfield_addlookup(void* ctx, CPTP_ltsfield* field, const char* text, int length);
void CPTP_ltsfield_setoffset(CPTP_ltsfield* field, int value);
void CPTP_ltsfield_delete(void* ctx, CPTP_ltsfield* field);
