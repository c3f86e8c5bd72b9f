// vrtool commands over the base library: hash, nextprime, split.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/nhashfunc.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "tools/vrtool_commands.h"

namespace {

// The largest unsigned value, passed to split() as its limit on fields.
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

// A decimal number from 0 to 4294967295, digits only.
bool ParseUnsigned(char const* pcText, unsigned int& value) {
    // strtoull would itself accept leading blanks and a sign, and turn "-1" into a huge value, so
    // the first character must be a digit.
    if (*pcText < '0' || *pcText > '9')
        return false;
    // strtoull sets errno on overflow but never clears it, so an older error would otherwise be
    // taken for this one.
    errno = 0;
    char* pcEnd = nullptr;
    const unsigned long long nValue = std::strtoull(pcText, &pcEnd, 10);
    // "12a" fails because parsing stops at the a; 4294967296 parses but fails the range test.
    if (errno != 0 || *pcEnd != '\0' || nValue > 0xFFFFFFFFULL)
        return false;
    value = static_cast<unsigned int>(nValue);
    return true;
}

}  // namespace

int VrtoolHash(int argc, char** argv) {
    if (argc < 1)
        return VrtoolCommandUsage("hash");
    for (int i = 0; i < argc; ++i)
        std::printf("%u\n", gHashValue(NString(argv[i])));
    return 0;
}

int VrtoolNextPrime(int argc, char** argv) {
    if (argc < 1)
        return VrtoolCommandUsage("nextprime");
    for (int i = 0; i < argc; ++i) {
        unsigned int n = 0;
        // Results for the arguments before a bad one have already been printed by then.
        if (!ParseUnsigned(argv[i], n)) {
            std::fprintf(stderr, "vrtool nextprime: '%s' is not a number from 0 to 4294967295\n", argv[i]);
            return 2;
        }
        std::printf("%u\n", gNextPrime(n));
    }
    return 0;
}

int VrtoolSplit(int argc, char** argv) {
    if (argc != 2)
        return VrtoolCommandUsage("split");
    // The separators come first on the command line, but the text is the string being split.
    const NLinkedList<NString> fields = NString(argv[1]).split(NString(argv[0]), kNoLimit);
    for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext) {
        std::fwrite(p->m_tValue.pointer(), 1, p->m_tValue.length(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
