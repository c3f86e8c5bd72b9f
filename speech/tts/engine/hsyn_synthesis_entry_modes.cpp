/*
 * Turns a mode and up to three strings into one prepared message. INIT_TTS clears the state of the
 * last message, has the text built in szInput and read by the language processing, then sets the
 * volume and prepares the units for the waveform steps. Messages with a sender are read in two
 * parts, heading first. Calls with nothing to say return early with the counts at zero, and mode 6
 * only raises the flags of the step-wise driver.
 */
#include "hsyn_synthesis_entry_modes.h"

#include <cstring>
#include <string>

#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_phone_labels.h"
#include "hsyn_nlp_tagger.h"
#include "hsyn_preprocess.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry_piece.h"
#include "hsyn_synthesis_entry_step.h"
#include "hsyn_synthesis_entry_text.h"
#include "hsyn_synthesis_entry_words.h"

unsigned char szInput[TTS_INPUT_BYTES];

namespace {

constexpr size_t kNormaliserBytes = 300;

const char* Text(const unsigned char* s) {
    return reinterpret_cast<const char*>(s);
}

// A null pointer and an empty string both count as not given.
bool Given(const unsigned char* s) {
    return s != nullptr && s[0] != 0;
}

// The number of bytes, at most `limit`, that end on a whole character, so a two-byte character is
// never split.
size_t CharacterCut(const std::string& text, size_t limit) {
    return static_cast<size_t>(WholeCharacters(text.c_str(), static_cast<int>(limit)));
}

// The template with each "%s" replaced by the next of the words (a missing one by nothing).
std::string Fill(const char* format, const char* first, const char* second = nullptr) {
    std::string out;
    const char* words[] = {first, second};
    int next = 0;
    for (const char* f = format; *f != 0; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            // Words are appended and not scanned again, so a "%s" inside a name stays plain text.
            if (next < 2 && words[next] != nullptr)
                out += words[next];
            ++next;
            ++f;
        } else {
            out += *f;
        }
    }
    return out;
}

// The text into szInput, cut on a character when it is longer.
void PutInput(const std::string& text) {
    // One byte is kept for the closing zero. The text may fill 399 bytes, or 398 when the last one
    // would hold half a character.
    const size_t n = CharacterCut(text, TTS_INPUT_BYTES - 1);
    std::memcpy(szInput, text.data(), n);
    szInput[n] = 0;
}

// True when the text has something the normaliser reads.
bool Normalises(const unsigned char* text) {
    char in[kNormaliserBytes], out[kNormaliserBytes] = {};
    const std::string whole = Text(text);
    const size_t n = CharacterCut(whole, sizeof in - 1);
    std::memcpy(in, whole.data(), n);
    in[n] = 0;
    // Only the result counts here; the normalised text is dropped and the original goes into the
    // template. A text such as "~~~" gives 0.
    return Preprocess(in, out) != 0;
}

void Schedule(const unsigned char* szname, const unsigned char* sztxt) {
    const char* name = szname != nullptr ? Text(szname) : "";
    // A text with nothing to read is treated like a missing one, and the sentence then only says
    // that a schedule exists. A readable text without a name is spoken as it stands.
    if (sztxt != nullptr && Normalises(sztxt))
        PutInput(szname != nullptr ? Fill(kScheduleOfName, name, Text(sztxt)) : std::string(Text(sztxt)));
    else
        PutInput(Fill(kScheduleExists, name));
}

// Modes 1 and 2: the sender ("NAME님의", or "새로운" / a blank without one) and the message.
void Message(const unsigned char* szname, const unsigned char* szment, const unsigned char* sztxt, int mode) {
    unsigned char name[TTS_NAME_BUFFER] = {};
    if (szname != nullptr) {
        const std::string given = Text(szname);
        const size_t n = CharacterCut(given, sizeof name - 1);
        std::memcpy(name, given.data(), n);
        // Works on the copy, so the caller's name stays as it was.
        CheckName(name, mode);
    } else {
        std::strcpy(reinterpret_cast<char*>(name), mode == 1 ? kNewMessage : " ");
    }
    // Mode 1 closes the heading with a full stop and mode 2 leaves it open. A missing heading
    // becomes a blank, which gives two blanks before the stop in mode 1.
    std::string text =
        Fill(mode == 1 ? "%s %s." : "%s %s", Text(name), szment != nullptr ? Text(szment) : " ");
    if (sztxt != nullptr)
        text += kMessageFollows;
    PutInput(text);
    // The heading must be read before the body, as it is spoken first. The body goes in from the
    // caller's buffer and never passes through szInput, so the cut to 399 bytes applies to the
    // heading alone.
    LanguageProcessing_Pre(szInput);
    if (sztxt != nullptr)
        LanguageProcessing(const_cast<unsigned char*>(sztxt));
}

}  // namespace

void INIT_TTS(unsigned char* szname, unsigned char* szment, unsigned char* sztxt, int mode) {
    g_INIT_MODE = static_cast<uint8_t>(mode);
    // A message that is still playing is ended before the new one, except that mode 6 leaves
    // DECODEDONE alone while the step-wise driver is on.
    if (SOUND_ONOFF == 1) {
        SOUND_ONOFF = 0;
        if (!(mode == 6 && TTS_ONOFF))
            DECODEDONE = 1;
    }
    // Cleared before the switch because several modes return from inside it, and the last
    // message's counts must not survive that.
    g_nphones = 0;
    tts_nphones = 0;
    SILCALL_MODE = 0;
    TOTAL_PLAY_LEN_EST = 0;
    TTS_MENT_PLAY = 0;
    szInput[0] = 0;
    switch (mode) {
        case 0:
            Schedule(szname, sztxt);
            LanguageProcessing(szInput);
            break;
        case 1:
        case 2:
            Message(szname, szment, sztxt, mode);
            break;
        case 3:
            if (szname != nullptr)
                Schedule(szname, sztxt);
            else if (sztxt != nullptr)
                PutInput(Text(sztxt));
            LanguageProcessing(szInput);
            break;
        case 4:
        case 5:
            if (!Given(sztxt))
                return;
            if (mode == 5 && szname != nullptr && std::strcmp(Text(szname), kGreetingNotSpoken) == 0)
                return;
            PutInput(Text(sztxt));
            // Up while the text is read in both quiet modes. Mode 4 lowers it again before the
            // volume is chosen, so it plays at 40, and mode 5 keeps it and plays at 8.
            SILCALL_MODE = 1;
            LanguageProcessing(szInput);
            if (mode == 4)
                SILCALL_MODE = 0;
            break;
        case 6:
            // Only marks the driver as on and not yet initialised; the units are not prepared
            // here.
            if (sztxt != nullptr) {
                TTS_ONOFF = 1;
                tts_init_set = 0;
            }
            return;
        default:
            if (sztxt == nullptr)
                return;
            PutInput(Text(sztxt));
            LanguageProcessing(szInput);
            break;
    }
    TTS_VOL_LEVEL_AMR = SILCALL_MODE ? 8 : 40;
    TtsPrepareUnits(true);
}
