/*
 * Speaks one piece of text per Dustrell_TTS_PLAY call: the cutter gives the piece's end, a local
 * copy goes to INIT_TTS_EBOOK, and the waveform steps fill the shared output buffer sentence by
 * sentence. The state lies in process globals, so Dustrell_TTS_SETPATH has to succeed before a
 * play call does anything, and Dustrell_TTS_STOP takes that state down again.
 */
#include "hsyn_synthesis_entry.h"

#include <cstdio>
#include <cstring>

#include "hsyn_nlp_dict.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry_cut.h"
#include "hsyn_synthesis_entry_piece.h"
#include "hsyn_synthesis_entry_setup.h"
#include "hsyn_synthesis_phones.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_wave.h"

namespace {

constexpr size_t kMaxPathChars = 250;
// The cutter's longest piece is 150 bytes, so this holds it with its closing zero.
constexpr int kPieceBytes = 300;
constexpr int kRoom = TTS_PLAY_BUFFER_WORDS - TTS_WAV_HEADER_WORDS;

// The samples of a piece's earlier sentences while a later one is generated (a piece whose
// reading fills a sentence goes on in the next): one store for the process, no allocation per call.
int16_t g_pieceSamples[kRoom];

// The samples the last waveform steps wrote behind the header.
int GeneratedSamples() {
    // Both lengths must pass the header before it is subtracted, so a sentence that wrote nothing
    // counts as 0 and never as a negative length.
    return TOTAL_PLAY_LEN_EST > TTS_WAV_HEADER_WORDS && TOTAL_PLAY_LEN > TTS_WAV_HEADER_WORDS
               ? TOTAL_PLAY_LEN - TTS_WAV_HEADER_WORDS
               : 0;
}

void GenerateSentence() {
    // Cleared first, so when DECODEDONE skips the generation GeneratedSamples gives 0 instead of
    // the previous sentence's count.
    TOTAL_PLAY_LEN = 0;
    TOTAL_PLAY_LEN_EST = 0;
    if (!DECODEDONE)
        TtsGenerateWaveform(g_nUnitCount);
}

// Every sentence of the prepared piece into the output buffer, one after another.
void GeneratePiece() {
    GenerateSentence();
    if (tts_play_buffer == nullptr)
        return;
    // Counted before the next sentence is prepared: preparing it clears the play length.
    int total = GeneratedSamples();
    // A piece of one sentence already lies behind the header with its lengths set, so it needs no
    // copying.
    if (!TtsNextSentenceOfPiece())
        return;
    // Each sentence is generated from the same place behind the header, so the earlier ones must
    // be moved out before the next overwrites them.
    std::memcpy(g_pieceSamples, tts_play_buffer + TTS_WAV_HEADER_WORDS, sizeof(int16_t) * total);
    do {
        GenerateSentence();
        int n = GeneratedSamples();
        // With 100 samples of room left and 250 generated, n becomes 100, total reaches kRoom and
        // the loop ends.
        if (n > kRoom - total) {
            std::printf("ERROR: the speech of a piece fills the output buffer; its end is not spoken\n");
            n = kRoom - total;
        }
        std::memcpy(g_pieceSamples + total, tts_play_buffer + TTS_WAV_HEADER_WORDS, sizeof(int16_t) * n);
        total += n;
    } while (total < kRoom && TtsNextSentenceOfPiece());
    std::memcpy(tts_play_buffer + TTS_WAV_HEADER_WORDS, g_pieceSamples, sizeof(int16_t) * total);
    TOTAL_PLAY_LEN = TOTAL_PLAY_LEN_EST = TTS_WAV_HEADER_WORDS + total;
}

}  // namespace

int Dustrell_TTS_SETPATH(char* szpath) {
    ttspath_success = 0;
    if (szpath == nullptr || std::strlen(szpath) > kMaxPathChars) {
        TtsSetSetUpError("the data folder's path is longer than 250 characters", nullptr);
        return -3;
    }
    std::snprintf(ttspath, sizeof ttspath, "%s", szpath);
    if (tts_play_buffer != nullptr) {
        TtsSetSetUpError("the engine is set up already", nullptr);
        return -2;
    }
    TtsAllocatePlayBuffer();
    if (const char* missing = TtsMissingDataFile()) {
        TtsSetSetUpError("a data file does not open", missing);
        return -1;
    }
    if (TtsLoadDataSet() != 0)
        return -1;
    // Raised only after the buffer, the files and the data set are all in place; Dustrell_TTS_PLAY
    // refuses to work until then.
    ttspath_success = 1;
    return 1;
}

int Dustrell_TTS_PLAY(char* sztxt) {
    TOTAL_PLAY_LEN = 0;
    TOTAL_PLAY_LEN_EST = 0;
    if (!ttspath_success) {
        DECODEDONE = 1;
        return -1;
    }
    if (sztxt == nullptr)
        return 0;
    const int n = Process_text_sep(sztxt, static_cast<int>(std::strlen(sztxt)), 0);
    if (n <= 0)
        return 0;
    char piece[kPieceBytes];
    const int kept = n < kPieceBytes ? n : kPieceBytes - 1;
    std::memcpy(piece, sztxt, kept);
    piece[kept] = 0;
    // Blanks replace line ends byte for byte and only in the copy, so n still fits the caller's
    // text.
    for (int i = 0; i < kept; ++i)
        if (piece[i] == '\n' || piece[i] == '\r')
            piece[i] = ' ';
    g_INIT_MODE = 6;
    INIT_TTS_EBOOK(reinterpret_cast<unsigned char*>(piece));
    GeneratePiece();
    // A piece that gave no samples ends with length 0, yet n is still returned so that the caller
    // moves past it.
    if (tts_play_buffer != nullptr && TOTAL_PLAY_LEN_EST > TTS_WAV_HEADER_WORDS)
        TtsFinishPiece();
    else
        TOTAL_PLAY_LEN = 0;
    return n;
}

void Dustrell_TTS_STOP() {
    DECODEDONE = 1;
    if (g_INIT_MODE == 6 && TTS_ONOFF == 1)
        TTS_ONOFF = 0;
    SOUND_ONOFF = 0;
    TtsFreePlayBuffer();
    TtsUnloadDataSet();
    ttspath_success = 0;
}

int Dustrell_TTS_SETSPEED(int nSpeed) {
    if (nSpeed == 0)
        return 0;
    if (nSpeed < 1 || nSpeed > 3)
        return -1;
    // Speeds 1, 2 and 3 become -2, -3 and -4.
    SET_TTS_SPEED(static_cast<short>(-1 - nSpeed));
    return nSpeed;
}
