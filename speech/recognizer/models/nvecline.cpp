// Splitting vector lines and reading bounded decimal numbers for the model text files.
#include "models/nvecline.h"

#include <cerrno>
#include <cstdlib>

bool SplitVectorLine(NString const& line, unsigned int const& n, NArray<NString>& values) {
    NArray<NString> pieces;
    line.split(pieces, NString(" ,"), 0xFFFFFFFFu);
    // For n = 2 the line must give 4 pieces, brackets included; the count is tested first because
    // pieces[n + 1] exists only then.
    if (pieces.size() != n + 2 || pieces[0] != NString("[") || pieces[n + 1] != NString("]"))
        return false;
    values.resize(n);
    for (unsigned int i = 0; i < n; ++i)
        values[i] = pieces[i + 1];
    return true;
}

bool DecimalInRange(NString const& text, long long const& lowest, long long const& highest,
                    long long& value) {
    if (text.length() == 0)
        return false;
    char* end = nullptr;
    // A successful strtoll leaves errno alone, so an old ERANGE would refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(text.pointer(), &end, 10);
    // Text left over, as in "12x", refuses the number and leaves value untouched.
    if (end != text.pointer() + text.length() || errno == ERANGE || parsed < lowest || parsed > highest)
        return false;
    value = parsed;
    return true;
}
