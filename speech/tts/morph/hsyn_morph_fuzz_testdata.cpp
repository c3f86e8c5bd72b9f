/*
 * Drives the morphology with arbitrary bytes and aborts at the first broken limit. The first byte
 * of an input picks the path: a word goes through the analyser, which hands its context to a
 * checking callback, while a sentence goes through the character operators and the sentence cut in
 * a loop. The dictionary and the one analysis context are set up at the first word and then shared
 * by all later words, so what one word leaves in the context is there for the next.
 */
#include "hsyn_morph_fuzz_testdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_morph.h"
#include "hsyn_synthesis_engine.h"

namespace {

// Uses abort instead of assert, so the checks also work in a build with NDEBUG.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "morphology check failed: %s\n", what);
        std::abort();
    }
}

// The data folder must be set before loadTTS, which reads the dictionary from it. Sentence inputs
// never come here and so need no dictionary.
MAContext* Context() {
    static std::unique_ptr<MAContext> context;
    if (!context) {
        std::snprintf(ttspath, sizeof ttspath, "%s/", DICT_DIR);
        Require(loadTTS() == 1, "the built dictionary loads");
        context.reset(new MAContext());
        context->reaPtr = -1;
    }
    return context.get();
}

// Runs as the analyser's callback, while the context still holds the word's candidates. Path
// entries must lie between 1 and morPtr, so entry 0 of the pool is not accepted in a path.
void CheckWord(const char*, MAContext* m, void*) {
    Require(m->morPtr >= 0 && m->morPtr < MORPH_POOL_SIZE, "candidates within the pool");
    Require(m->reaPtr < READ_CASH_SIZE && m->smPtr < WSM_DEPTH, "readings and windows within their arrays");
    static WordAnalysis analyses[10];
    int n = CollectAnalyses(m, analyses, 10);
    Require(n >= 1, "every word has a complete analysis");
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < analyses[i].count; ++k)
            Require(analyses[i].morphs[k] > 0 && analyses[i].morphs[k] <= m->morPtr,
                    "paths through the pool");
}

void ConvertSentences(const unsigned char* in) {
    InputOp* const ops[] = {IsHangul,           IsEnglish, IsNumeric,  IsSentEndChar,
                            IsSpecial1ByteCode, IsBlank,   IsException};
    unsigned char out[1024];
    TTS_INFO info{};
    int inidx = 0, outidx = 0, prevIn = 0, prevOut = 0, words = 0;
    while (in[inidx] != 0) {
        // When the word count has moved, the current positions in input and output are kept as the
        // start of the new word. The sentence cut gets them as prevIn and prevOut.
        if (info.nNumberOfWordsPerSent != words) {
            words = info.nNumberOfWordsPerSent;
            prevIn = inidx;
            prevOut = outidx;
        }
        bool taken = false;
        for (InputOp* op : ops)
            if (!taken && op(in, &inidx, out, &outidx, &info) != 0)
                taken = true;
        // A byte that no operator takes is skipped, otherwise the loop would stay on it forever.
        if (!taken)
            ++inidx;
        Require(outidx < 720, "the converted sentence stays in its buffer");
        if (IsOneSentence(out, &outidx, &inidx, prevIn, prevOut, &info) != 0) {
            Require(outidx < INPUT_SENTENCE_BYTES, "a sentence is cut at 499 bytes");
            // The output and word positions start over for the next sentence. inidx is left out on
            // purpose: conversion goes on from where the cut left it.
            outidx = prevIn = prevOut = words = 0;
            info = TTS_INFO{};
        }
    }
}

}  // namespace

void AnalyseAndCheck(const uint8_t* data, size_t size) {
    if (size == 0)
        return;
    const bool word = data[0] % 2 == 0;
    // The first byte is the selector and not text: 200 bytes starting with 0 give a word of 60
    // bytes, starting with 1 a sentence of 150. The cut may split a two-byte character, so a lone
    // lead byte at the end is a possible input. The buffer of 152 zeroed bytes always keeps a NUL
    // after the text.
    size_t length = size - 1 < (word ? 60u : 150u) ? size - 1 : (word ? 60u : 150u);
    unsigned char text[152] = {};
    std::memcpy(text, data + 1, length);
    text[strnlen(reinterpret_cast<char*>(text), length)] = 0;
    if (word) {
        // Blanks are replaced instead of ending the word, so the bytes after them still reach the
        // analyser.
        for (size_t i = 0; text[i] != 0; ++i)
            if (text[i] == ' ' || text[i] == '\t')
                text[i] = 'a';
        AnalyseWord(reinterpret_cast<char*>(text), Context(), CheckWord, nullptr);
    } else {
        ConvertSentences(text);
    }
}
