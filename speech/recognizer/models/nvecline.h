#pragma once
// The vector lines of the model text files: "[", the values split at blanks and commas, "]".
// Shared by every model reader, so that all of them accept and refuse the same lines.
#include "base/narray.h"
#include "base/nstring.h"

// The n value pieces of the line; false unless it splits into "[", exactly n values and "]".
bool SplitVectorLine(NString const& line, unsigned int const& n, NArray<NString>& values);
// A whole decimal integer (leading blanks and a sign allowed) within [lowest, highest].
bool DecimalInRange(NString const& text, long long const& lowest, long long const& highest, long long& value);
