// The text operations of NString: splitting, cleaning, substrings, searching, numbers, formatting
// and paths.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/narray.h"
#include "base/nerror.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "base/nstring_pool.h"

namespace {

// A search result has to be compared with this value, since 0 is a valid match at the start of the
// text.
constexpr unsigned int kNoPosition = 0xFFFFFFFFu;
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;
constexpr unsigned int kFirstScratch = 256;

// Bytes are widened as unsigned: the ctype functions are undefined for negative values other than
// EOF, and separators are compared as unsigned bytes.
unsigned char ByteAt(char const* pcText, unsigned int i) {
    return static_cast<unsigned char>(pcText[i]);
}

// Fields are maximal runs of bytes that are not separators.
template <class IsSeparator>
unsigned int CountFields(char const* pcText, unsigned int nLength, IsSeparator isSeparator) {
    unsigned int nCount = 0;
    // Starting as if after a separator makes a field at index 0 count: "a b" gives 2.
    bool bAfterSeparator = true;
    for (unsigned int i = 0; i < nLength; ++i) {
        const bool bSeparator = isSeparator(ByteAt(pcText, i));
        if (!bSeparator && bAfterSeparator)
            ++nCount;
        bAfterSeparator = bSeparator;
    }
    return nCount;
}

// Hands each field to take(index, start, length); field `limit` is the rest of the text, handed
// to takeRest(index, start) and ending the walk.
template <class IsSeparator, class Take, class TakeRest>
void WalkFields(char const* pcText, unsigned int nLength, unsigned int nLimit, IsSeparator isSeparator,
                Take take, TakeRest takeRest) {
    unsigned int i = 0;
    for (unsigned int k = 0;; ++k) {
        // Separators are skipped before the limit is looked at, so trailing ones never produce an
        // empty rest: "a b " with limit 2 gives "a" and "b", then stops here.
        while (i < nLength && isSeparator(ByteAt(pcText, i)))
            ++i;
        if (i >= nLength)
            return;
        // With "a b c d" and limit 1, field 0 is "a" and the rest starts at index 2, giving "b c
        // d". Limit 0 hands over the whole text from its first non-separator.
        if (k == nLimit) {
            takeRest(k, i);
            return;
        }
        const unsigned int nStart = i;
        while (i < nLength && !isSeparator(ByteAt(pcText, i)))
            ++i;
        take(k, nStart, i - nStart);
    }
}

// Membership in a separator set is tested over all its bytes, a NUL byte included.
struct InSeparatorSet {
    // Held by reference, so the set must outlive the walk. An empty set matches nothing and leaves
    // the text as one field.
    NString const& set;
    bool operator()(unsigned char b) const { return std::memchr(set.pointer(), b, set.length()) != nullptr; }
};

// Membership in a strip set is a search in its NUL-terminated text: a NUL byte always belongs.
bool InStripSet(NString const& set, unsigned char b) {
    return std::strchr(set.pointer(), b) != nullptr;
}

// Numbers are read as the robot's 32-bit C library reads them: out-of-range values saturate.
long ReadLong(char const* pcText, unsigned int nBase) {
    const long nValue = std::strtol(pcText, nullptr, static_cast<int>(nBase));
    // These two tests matter where long has 64 bits; a 32-bit long is already saturated by strtol.
    // "4294967296" gives 2147483647.
    if (nValue > 0x7FFFFFFFL)
        return 0x7FFFFFFFL;
    if (nValue < -0x7FFFFFFFL - 1)
        return -0x7FFFFFFFL - 1;
    return nValue;
}

unsigned int ReadUnsigned(char const* pcText, unsigned int nBase) {
    // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would be
    // taken for a new one.
    errno = 0;
    const unsigned long nValue = std::strtoul(pcText, nullptr, static_cast<int>(nBase));
    const char* pcFirst = pcText;
    // Skips the same leading white space as strtoul, to find the sign that its unsigned result no
    // longer shows.
    while (std::isspace(static_cast<unsigned char>(*pcFirst)))
        ++pcFirst;
    const bool bNegative = *pcFirst == '-';
    // strtoul returns a negative number already negated in unsigned long. Negating it again gives
    // the magnitude, which can be held against 32 bits whatever the width of long.
    const unsigned long nMagnitude = bNegative ? 0UL - nValue : nValue;
    if (errno == ERANGE || nMagnitude > 0xFFFFFFFFUL)
        return 0xFFFFFFFFu;
    const unsigned int nLow = static_cast<unsigned int>(nMagnitude);
    // "-3000000000" has a magnitude that fits, and wraps to 1294967296; "-4294967296" does not fit
    // and has already returned 4294967295.
    return bNegative ? 0u - nLow : nLow;
}

template <class Parse>
bool ConsumesAll(NString const& s, Parse parse) {
    // Without this test an empty string would pass, as the parser stops at its start, which is
    // also its end.
    if (s.length() == 0)
        return false;
    char* pcEnd = nullptr;
    parse(s.pointer(), &pcEnd);
    // Trailing bytes fail, so "12 " is refused, while " 12" passes because the parsers skip
    // leading white space. Range is not judged here.
    return pcEnd == s.pointer() + s.length();
}

}  // namespace

void NString::split(NArray<NString>& fields, char separator, unsigned int const&) const {
    // The walk supplies unsigned bytes. Where char is signed, '\xe9' would compare as -23 and
    // never equal 233.
    const unsigned char bSeparator = static_cast<unsigned char>(separator);
    auto isSeparator = [bSeparator](unsigned char b) { return b == bSeparator; };
    // The array is sized first, so the walk must find exactly the fields that were counted; both
    // use the same separator test.
    fields.resize(CountFields(m_pcData, m_nLength, isSeparator));
    WalkFields(
        m_pcData, m_nLength, kNoLimit, isSeparator,
        [&](unsigned int k, unsigned int nStart, unsigned int n) {
            fields[k].assignTo(m_pcData + nStart, n);
        },
        [](unsigned int, unsigned int) {});
}

void NString::split(NArray<NString>& fields, NString const& separators, unsigned int const& limit) const {
    const InSeparatorSet isSeparator{separators};
    unsigned int nCount = CountFields(m_pcData, m_nLength, isSeparator);
    // The unlimited case is set apart because limit + 1 would wrap to 0 there. Otherwise there are
    // at most `limit` fields plus the rest: limit 1 leaves room for 2.
    if (limit != kNoLimit && nCount > limit + 1)
        nCount = limit + 1;
    fields.resize(nCount);
    WalkFields(
        m_pcData, m_nLength, limit, isSeparator,
        [&](unsigned int k, unsigned int nStart, unsigned int n) {
            fields[k].assignTo(m_pcData + nStart, n);
        },
        [&](unsigned int k, unsigned int nStart) { fields[k] = m_pcData + nStart; });
}

void NString::split(NLinkedList<NString>& fields, NString const& separators,
                    unsigned int const& limit) const {
    // Drops earlier entries. No counting pass is needed, since the list grows field by field.
    fields.reset();
    WalkFields(
        m_pcData, m_nLength, limit, InSeparatorSet{separators},
        [&](unsigned int, unsigned int nStart, unsigned int n) {
            fields.append(NString(m_pcData + nStart, n));
        },
        [&](unsigned int, unsigned int nStart) { fields.append(NString(m_pcData + nStart)); });
}

NLinkedList<NString> NString::split(NString const& separators, unsigned int const& limit) const {
    NLinkedList<NString> fields;
    split(fields, separators, limit);
    return fields;
}

// Only the length and the terminator move; the buffer stays.
void NString::chomp() {
    if (m_nLength == 0)
        return;
    // A single byte is handled apart: after cutting it the length is 0, and the look for '\r'
    // below would index at 0 - 1, which wraps.
    if (m_nLength == 1) {
        if (m_pcData[0] == '\n')
            m_pcData[--m_nLength] = '\0';
        return;
    }
    if (m_pcData[m_nLength - 1] != '\n')
        return;
    m_pcData[--m_nLength] = '\0';
    // '\r' goes only together with a '\n' behind it: "x\r\n" becomes "x", but "x\r" stays as it
    // is.
    if (m_pcData[m_nLength - 1] == '\r')
        m_pcData[--m_nLength] = '\0';
}

void NString::stripComments(char commentChar) {
    if (m_nLength == 0)
        return;
    if (m_pcData[0] == commentChar) {
        m_nLength = 0;
        m_pcData[0] = '\0';
        return;
    }
    // Starts at 1 because the byte before is read. The comment character counts only after a space
    // or tab, and that blank stays: "a #b" becomes "a ", while "a#b" is unchanged.
    for (unsigned int i = 1; i < m_nLength; ++i) {
        if (m_pcData[i] == commentChar && (m_pcData[i - 1] == ' ' || m_pcData[i - 1] == '\t')) {
            m_nLength = i;
            m_pcData[i] = '\0';
            return;
        }
    }
}

NString& NString::replace(NString const& from, NString const& to) {
    const unsigned int m = from.m_nLength;
    // An empty pattern would match without advancing, and a pattern longer than the text would
    // make the loop bound below wrap.
    if (m == 0 || m > m_nLength)
        return *this;
    // Built apart from this string, which changes only in the last step, so `from` or `to` may be
    // this very string.
    NString result;
    unsigned int nCopied = 0;
    unsigned int i = 0;
    while (i <= m_nLength - m) {
        if (std::memcmp(m_pcData + i, from.m_pcData, m) != 0) {
            ++i;
            continue;
        }
        result.appendTo(m_pcData + nCopied, i - nCopied);
        result += to;
        // Goes on behind the match, so matches do not overlap and inserted text is not searched
        // again: "aaaa" with "aa" to "b" gives "bb".
        i += m;
        nCopied = i;
    }
    result.appendTo(m_pcData + nCopied, m_nLength - nCopied);
    return *this = result;
}

// The formatted text replaces the old contents; it is not appended.
NString& NString::printf(char const* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    return *this;
}

// Formats into a scratch that doubles on a formatting error and grows to the reported size when
// the text does not fit; each attempt works on its own copy of the arguments.
NString& NString::vprintf(char const* format, va_list args) {
    unsigned int nSize = kFirstScratch;
    for (;;) {
        // The scratch is separate from the string's own buffer, so the format and its arguments
        // may point into this string until the assignment below.
        char* pcScratch = _nstring_alloc(nSize + 1);
        va_list attempt;
        va_copy(attempt, args);
        const int nWritten = std::vsnprintf(pcScratch, nSize, format, attempt);
        va_end(attempt);
        // vsnprintf reports the length without the terminator, so a result equal to nSize was
        // already cut. A text of 302 bytes fails at 256 and fits on the second pass with 303.
        if (nWritten >= 0 && static_cast<unsigned int>(nWritten) < nSize) {
            try {
                *this = pcScratch;
            } catch (...) {
                _nstring_free(pcScratch);
                throw;
            }
            _nstring_free(pcScratch);
            return *this;
        }
        _nstring_free(pcScratch);
        nSize = nWritten < 0 ? nSize * 2 : static_cast<unsigned int>(nWritten) + 1;
    }
}

NString NString::head(unsigned int const& n) const {
    // n may equal the length, which copies the whole text; the printed range is therefore
    // inclusive, unlike that of operator[].
    if (n > m_nLength)
        Error::chuck("Index %d outside of range [0,%d]", static_cast<int>(n), static_cast<int>(m_nLength));
    return NString(m_pcData, n);
}

NString NString::tail(unsigned int const& position) const {
    if (position > m_nLength)
        Error::chuck("Index %d outside of range [0,%d]", static_cast<int>(position),
                     static_cast<int>(m_nLength));
    return NString(m_pcData + position, m_nLength - position);
}

// Covers the bytes from start up to but not including end, so equal indices give an empty string.
// Both are checked against the length before their order is.
NString NString::slice(unsigned int const& start, unsigned int const& end) const {
    if (start > m_nLength)
        Error::chuck("Index %d outside of range [0,%d]", static_cast<int>(start),
                     static_cast<int>(m_nLength));
    if (end > m_nLength)
        Error::chuck("Index %d outside of range [0,%d]", static_cast<int>(end), static_cast<int>(m_nLength));
    if (end < start)
        Error::chuck("Start and end indices conflict, start [%d], end [%d]", static_cast<int>(start),
                     static_cast<int>(end));
    return NString(m_pcData + start, end - start);
}

NString NString::strip(NString const& set) const {
    unsigned int nStart = 0;
    while (nStart < m_nLength && InStripSet(set, ByteAt(m_pcData, nStart)))
        ++nStart;
    // Every byte belonged to the set, or there were none.
    if (nStart == m_nLength)
        return NString();
    unsigned int nEnd = m_nLength;
    while (nEnd > nStart && InStripSet(set, ByteAt(m_pcData, nEnd - 1)))
        --nEnd;
    return slice(nStart, nEnd);
}

NString NString::lowercase() const {
    NString result(*this);
    // Conversion is byte by byte and follows the current C locale; multi-byte characters are not
    // recognised as units.
    for (unsigned int i = 0; i < m_nLength; ++i)
        result.m_pcData[i] = static_cast<char>(std::tolower(ByteAt(m_pcData, i)));
    return result;
}

NString NString::uppercase() const {
    NString result(*this);
    for (unsigned int i = 0; i < m_nLength; ++i)
        result.m_pcData[i] = static_cast<char>(std::toupper(ByteAt(m_pcData, i)));
    return result;
}

NString NString::hexcoded() const {
    NString result;
    // Each snprintf writes two digits and a terminator that the next pair overwrites. The last one
    // falls on the terminator behind the 2 * length bytes.
    char* pcHex = result.newAllocation(2 * m_nLength);
    for (unsigned int i = 0; i < m_nLength; ++i)
        std::snprintf(pcHex + 2 * i, 3, "%2.2x", ByteAt(m_pcData, i));
    return result;
}

NString NString::operator+(NString const& other) const {
    NString result(*this);
    result.appendTo(other.m_pcData, other.m_nLength);
    return result;
}

NString NString::basename() const {
    char const* pcSlash = std::strrchr(m_pcData, '/');
    if (pcSlash == nullptr)
        return *this;
    return NString(pcSlash + 1);
}

NString NString::basename(NString const& suffix) const {
    NString base = basename();
    // The suffix is tested against the last component only, and a match guarantees that the
    // subtraction below cannot wrap.
    if (suffix.m_nLength == 0 || !base.endswith(suffix))
        return base;
    return base.head(base.m_nLength - suffix.m_nLength);
}

NString NString::dirname() const {
    char const* pcSlash = std::strrchr(m_pcData, '/');
    if (pcSlash == nullptr)
        return NString(".");
    // For "/a" nothing stands before the slash, so the root is returned instead of an empty
    // string.
    if (pcSlash == m_pcData)
        return NString("/");
    return NString(m_pcData, static_cast<unsigned int>(pcSlash - m_pcData));
}

NString NString::prefixDirname() const {
    char const* pcSlash = std::strrchr(m_pcData, '/');
    if (pcSlash == nullptr)
        return NString();
    // Keeps the slash, so for text without NUL bytes this prefix followed by basename() gives the
    // path back: "a/" and "b.txt".
    return NString(m_pcData, static_cast<unsigned int>(pcSlash - m_pcData) + 1);
}

unsigned int NString::contains(NString const& s) const {
    // strstr would find an empty text at position 0; here it counts as not found.
    if (s.m_nLength == 0)
        return kNoPosition;
    char const* pcFound = std::strstr(m_pcData, s.m_pcData);
    return pcFound == nullptr ? kNoPosition : static_cast<unsigned int>(pcFound - m_pcData);
}

unsigned int NString::containsafter(NString const& s, unsigned int const& position) const {
    // The position must lie inside the text, so the length itself is refused, even when the
    // searched text is empty.
    checkIndex(position);
    if (s.m_nLength == 0)
        return kNoPosition;
    char const* pcFound = std::strstr(m_pcData + position, s.m_pcData);
    // Counted from the start of the string, not from `position`: "bc" in "abcabc" from 2 gives 4.
    return pcFound == nullptr ? kNoPosition : static_cast<unsigned int>(pcFound - m_pcData);
}

bool NString::startswith(NString const& s) const {
    // A prefix longer than the text differs at the text's terminator, so no length test is needed.
    // An empty prefix matches.
    return std::strncmp(m_pcData, s.m_pcData, s.m_nLength) == 0;
}

bool NString::endswith(NString const& s) const {
    // The length test comes first; without it the pointer could start before the buffer.
    return s.m_nLength <= m_nLength && std::strcmp(m_pcData + m_nLength - s.m_nLength, s.m_pcData) == 0;
}

bool NString::checkInt(unsigned int const& base) const {
    return ConsumesAll(*this,
                       [&](char const* p, char** end) { std::strtol(p, end, static_cast<int>(base)); });
}

// A minus sign is accepted, as strtoul accepts it; touint then wraps "-5" to 4294967291.
bool NString::checkUint(unsigned int const& base) const {
    return ConsumesAll(*this,
                       [&](char const* p, char** end) { std::strtoul(p, end, static_cast<int>(base)); });
}

bool NString::checkFloat() const {
    return ConsumesAll(*this, [](char const* p, char** end) { std::strtod(p, end); });
}

int NString::toint(unsigned int const& base) const {
    // Reads as far as the digits go and gives 0 when there are none: "12a" yields 12. Callers that
    // need the whole text to be a number ask checkInt first.
    return static_cast<int>(ReadLong(m_pcData, base));
}

unsigned int NString::touint(unsigned int const& base) const {
    return ReadUnsigned(m_pcData, base);
}

float NString::tofloat() const {
    return static_cast<float>(std::strtod(m_pcData, nullptr));
}

bool NString::tobool() const {
    // Only "true" in any case counts; "1", "yes" and " true" are false.
    return lowercase() == NString("true");
}
