/*
 * Builds a lookup table from CP949 codes to Johab syllables and writes it as C++ source. The
 * Unihan file is first reduced to a map from code point to reading. Each code of the grid is then
 * either converted directly, in the Hangul rows, or taken through Unicode and that map, in the
 * Hanja rows. Codes without a result keep a filler value.
 */
#include "dict_hanja.h"

#include <fstream>
#include <map>
#include <vector>

#include "hangul_charset.h"
#include "hsyn_nlp_hangul.h"

namespace OSAC {

namespace {

// Code point of one UTF-8 character.
uint32_t CodePoint(const std::string& utf8) {
    // The bytes E6 BC A2 give 0x6F22. Other lengths give 0, which finds no reading in the map.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 3)
        return ((s[0] & 0x0f) << 12) | ((s[1] & 0x3f) << 6) | (s[2] & 0x3f);
    if (utf8.size() == 4)
        return ((s[0] & 0x07) << 18) | ((s[1] & 0x3f) << 12) | ((s[2] & 0x3f) << 6) | (s[3] & 0x3f);
    return 0;
}

// Returns 0 unless the reading converts to exactly one two-byte code; the table loop takes 0 as no
// reading.
unsigned short JohabOf(const std::string& utf8Syllable) {
    std::string cp949;
    if (!ConvertText("CP949", "UTF-8", utf8Syllable, &cp949) || cp949.size() != 2)
        return 0;
    return Ksc2Combi_tts(static_cast<unsigned short>((static_cast<unsigned char>(cp949[0]) << 8) |
                                                     static_cast<unsigned char>(cp949[1])));
}

}  // namespace

bool WriteHanjaTable(const std::string& unihanReadings, const std::string& source, std::string* error) {
    std::ifstream in(unihanReadings);
    if (!in) {
        *error = "cannot read " + unihanReadings;
        return false;
    }
    std::map<uint32_t, std::string> readings;  // code point -> first reading
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 2, "U+") != 0)
            continue;
        // Without a tab, tab1 is npos and npos + 1 wraps to 0, so the second search fails too and
        // the line is skipped before compare runs.
        size_t tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || line.compare(tab1 + 1, tab2 - tab1 - 1, "kHangul") != 0)
            continue;
        // The value may list several readings with source marks after a colon; the cut at the
        // first colon or space keeps the first syllable.
        std::string first = line.substr(tab2 + 1);
        first = first.substr(0, first.find_first_of(": "));
        readings[std::stoul(line.substr(2, tab1 - 2), nullptr, 16)] = first;
    }
    // 78 rows of 96 columns, two bytes each, make the 14976 bytes declared below. Columns 0 and 95
    // are never filled.
    std::vector<unsigned short> table(78 * 96, 0x2020);
    int hanja = 0;
    for (int lead = 0xB0; lead <= 0xFD; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            unsigned short johab = 0;
            // Row 0xC9 matches neither branch and keeps the filler.
            if (lead <= 0xC8) {
                johab = Ksc2Combi_tts(static_cast<unsigned short>((lead << 8) | trail));
            } else if (lead >= 0xCA) {
                std::string utf8;
                const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
                auto reading = ConvertText("UTF-8", "CP949", code, &utf8) ? readings.find(CodePoint(utf8))
                                                                          : readings.end();
                johab = reading == readings.end() ? 0 : JohabOf(reading->second);
                hanja += johab != 0;
            }
            if (johab != 0)
                table[(lead - 0xB0) * 96 + (trail - 0xA0)] = johab;
        }
    // The Hanja rows hold 52 * 94 = 4888 codes. Checking before the output is opened keeps an
    // existing source file when the readings are incomplete.
    if (hanja < 4000) {
        *error = "too few Hanja readings in " + unihanReadings;
        return false;
    }
    std::ofstream out(source);
    out << "// Written by tts_dictbuild: the Johab reading of every CP949 code of rows 0xB0-0xFD.\n"
           "extern const unsigned char PTD[14976];\n"
           "const unsigned char PTD[14976] = {";
    // The high byte comes first, whatever the byte order of the machine.
    for (size_t i = 0; i < table.size(); ++i)
        out << (i % 12 == 0 ? "\n    " : " ") << (table[i] >> 8) << ", " << (table[i] & 0xff) << ",";
    out << "\n};\n";
    return static_cast<bool>(out);
}

}  // namespace OSAC
