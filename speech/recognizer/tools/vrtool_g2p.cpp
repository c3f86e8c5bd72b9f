// vrtool g2p: runs the grapheme-to-phoneme converter of one language on each text, as the lexicon
// search does (15 records of 50-byte words and 400-byte phone strings), and prints every record.
#include <cstdio>
#include <cstring>

#include "g2p/g2p_interface.h"
#include "tools/vrtool_commands.h"

namespace {

// An unknown name gives 0, which VrtoolG2p takes as a bad call, so the code of any language added
// here has to differ from 0.
unsigned Language(const char* name) {
    if (std::strcmp(name, "KR") == 0)
        return ZPH_G2P_LANG_KR;
    if (std::strcmp(name, "SP") == 0)
        return ZPH_G2P_LANG_SP;
    return std::strcmp(name, "EN") == 0 ? ZPH_G2P_LANG_EN : 0;
}

int Failed(unsigned code) {
    std::fprintf(stderr, "vrtool g2p: converter error %u\n", code);
    return 1;
}

}  // namespace

int VrtoolG2p(int argc, char** argv) {
    if (argc < 1 || Language(argv[0]) == 0)
        return VrtoolCommandUsage("g2p");
    _ZPH_G2P_Param param = {};
    param.language = Language(argv[0]);
    int next = 1;
    if (next < argc && std::strcmp(argv[next], "--root") == 0) {
        if (next + 1 >= argc)
            return VrtoolCommandUsage("g2p");
        param.root = argv[next + 1];
        next += 2;
    }
    const unsigned opened = ZPH_G2P_Open(&param);
    if (opened > ZPH_G2P_SUCCESS_LIMIT)
        return Failed(opened);
    static char word[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER];
    static char phones[ZPH_G2P_MAX_WORDS][ZPH_G2P_PHONE_BUFFER];
    // The records hold pointers into the two static arrays, one row each, so the print loop can
    // read the converter's text straight from word and phones.
    _Word words[ZPH_G2P_MAX_WORDS];
    for (int i = 0; i < ZPH_G2P_MAX_WORDS; ++i)
        words[i] = {word[i], phones[i], 0, 0};
    for (; next < argc; ++next) {
        // Set to the full capacity again for each text, because ZPH_G2P_Run gets its address and
        // the print loop then takes it as the number of records filled.
        int count = ZPH_G2P_MAX_WORDS;
        const unsigned code = ZPH_G2P_Run(argv[next], words, &count);
        if (code > ZPH_G2P_SUCCESS_LIMIT) {
            ZPH_G2P_Close();
            // Puts the records of earlier texts out before the error message goes to the other
            // stream.
            std::fflush(stdout);
            return Failed(code);
        }
        for (int i = 0; i < count; ++i)
            std::printf("%s\t%s\n", word[i], phones[i]);
    }
    ZPH_G2P_Close();
    return 0;
}
