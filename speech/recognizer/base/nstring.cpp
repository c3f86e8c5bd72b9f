/*
 * Builds, assigns, appends, compares and indexes the byte string, and formats numbers into it.
 * Buffers come from _nstring_alloc with one byte more than the length, for the NUL, and go back
 * through _nstring_free. assignTo and appendTo finish the new buffer before they free the old one,
 * so their source may lie inside the string itself. Equality goes by the stored length, while
 * ordering and stream output stop at the first NUL.
 */
#include "base/nstring.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "base/nerror.h"
#include "base/nstring_pool.h"

namespace {

constexpr unsigned int kNumberScratch = 128;
char const kIntMessage[] = "NString::NString: cannot convert int to string";
char const kDoubleMessage[] = "NString::NString: cannot convert double to string";

// Formats one number into a scratch of 128 bytes; a text that does not fit into 127 characters
// is refused with the caller's message.
template <class V>
NString FormatNumber(char const* format, V value, char const* message) {
    char acScratch[kNumberScratch];
    const int nWritten = std::snprintf(acScratch, sizeof(acScratch), format, value);
    // snprintf returns the length the full text would have, so 128 or more means it was cut. The
    // double 1e300 needs 301 digits and 7 more characters for the decimals, and is refused.
    if (nWritten < 0 || nWritten >= static_cast<int>(kNumberScratch))
        Error::chuck("%s", message);
    return NString(acScratch, static_cast<unsigned int>(nWritten));
}

// Copies by count, so embedded NUL bytes survive. The caller owns the buffer.
char* CopyIntoNewBuffer(void const* pvBytes, unsigned int n) {
    char* pcBuffer = _nstring_alloc(n + 1);
    std::memcpy(pcBuffer, pvBytes, n);
    pcBuffer[n] = '\0';
    return pcBuffer;
}

}  // namespace

NString::NString() : m_nLength(0), m_pcData(_nstring_empty()) {
    m_pcData[0] = '\0';
}

// Once the delegated constructor has finished, a throw in this body still runs the destructor, so
// m_pcData must already hold the shared empty buffer by then.
NString::NString(char const* text) : NString() {
    if (text == nullptr)
        Error::chuck("Null pointer passed to string constructor");
    const unsigned int n = static_cast<unsigned int>(std::strlen(text));
    m_pcData = CopyIntoNewBuffer(text, n);
    m_nLength = n;
}

// Unlike the constructor from text alone, this one keeps NUL bytes inside the n bytes.
NString::NString(char const* bytes, unsigned int const& n) : NString() {
    if (bytes == nullptr)
        Error::chuck("Null pointer passed to string constructor");
    m_pcData = CopyIntoNewBuffer(bytes, n);
    m_nLength = n;
}

NString::NString(NString const& other)
    : m_nLength(other.m_nLength), m_pcData(CopyIntoNewBuffer(other.m_pcData, other.m_nLength)) {}

NString::NString(char const& c, unsigned int const& n) : m_nLength(n), m_pcData(_nstring_alloc(n + 1)) {
    std::memset(m_pcData, c, n);
    m_pcData[n] = '\0';
}

NString::NString(int const& value) : NString(FormatNumber("%d", value, kIntMessage)) {}

NString::NString(unsigned int const& value)
    : NString(FormatNumber("%d", static_cast<int>(value), kIntMessage)) {}

NString::NString(double const& value) : NString(FormatNumber("%f", value, kDoubleMessage)) {}

NString::~NString() {
    _nstring_free(m_pcData);
}

// assignTo could take the string's own bytes; the test only spares a needless copy.
NString& NString::operator=(NString const& other) {
    if (this != &other)
        assignTo(other.m_pcData, other.m_nLength);
    return *this;
}

NString& NString::operator=(char const* text) {
    if (text == nullptr)
        Error::chuck("NString::assignTo() - Null pointer passed to assign");
    assignTo(text, static_cast<unsigned int>(std::strlen(text)));
    return *this;
}

NString& NString::operator+=(NString const& other) {
    if (other.m_nLength != 0)
        appendTo(other.m_pcData, other.m_nLength);
    return *this;
}

char* NString::newAllocation(unsigned int const& n) {
    _nstring_free(m_pcData);
    // The string is made empty before the allocation. If that throws, the destructor finds the
    // shared buffer and does not free the old one a second time.
    m_pcData = _nstring_empty();
    m_nLength = 0;
    m_pcData = _nstring_alloc(n + 1);
    m_nLength = n;
    m_pcData[n] = '\0';
    return m_pcData;
}

// The copy is made before the old buffer goes, so the bytes may lie inside this string.
void NString::assignTo(void const* bytes, unsigned int const& n) {
    if (bytes == nullptr)
        Error::chuck("NString::assignTo() - Null pointer passed to assign");
    char* pcNew = CopyIntoNewBuffer(bytes, n);
    _nstring_free(m_pcData);
    m_pcData = pcNew;
    m_nLength = n;
}

void NString::appendTo(void const* bytes, unsigned int const& n) {
    if (bytes == nullptr)
        Error::chuck("NString::appendTo() - Null pointer passed to assign");
    char* pcNew = _nstring_alloc(m_nLength + n + 1);
    std::memcpy(pcNew, m_pcData, m_nLength);
    std::memcpy(pcNew + m_nLength, bytes, n);
    pcNew[m_nLength + n] = '\0';
    _nstring_free(m_pcData);
    m_pcData = pcNew;
    // The length has to change last. In s += s, n refers to m_nLength itself, so an earlier change
    // would alter the sizes used above; here 2 becomes 2 + 2 as wanted.
    m_nLength += n;
}

// The length is compared first, so memcmp stays inside both buffers, and bytes after an embedded
// NUL count.
bool NString::operator==(NString const& other) const {
    return m_nLength == other.m_nLength && std::memcmp(m_pcData, other.m_pcData, m_nLength) == 0;
}

// strcmp stops at the first NUL, unlike operator==. Two strings that differ only after an embedded
// NUL are unequal, yet neither is less than the other.
bool NString::operator<(NString const& other) const {
    return std::strcmp(m_pcData, other.m_pcData) < 0;
}

bool NString::operator<=(NString const& other) const {
    return std::strcmp(m_pcData, other.m_pcData) <= 0;
}

bool NString::operator>(NString const& other) const {
    return std::strcmp(m_pcData, other.m_pcData) > 0;
}

bool NString::operator>=(NString const& other) const {
    return std::strcmp(m_pcData, other.m_pcData) >= 0;
}

// An empty string refuses every index, and its message gives the range as [0,-1].
void NString::checkIndex(unsigned int const& i) const {
    if (i >= m_nLength)
        Error::chuck("Index %d outside of range [0,%d]", static_cast<int>(i),
                     static_cast<int>(m_nLength) - 1);
}

char& NString::operator[](unsigned int const& i) {
    checkIndex(i);
    return m_pcData[i];
}

char const& NString::operator[](unsigned int const& i) const {
    checkIndex(i);
    return m_pcData[i];
}

// The lowest byte comes first: 01 02 00 00 gives 1 + 2 * 256 = 513. With a length other than 4 the
// value is left untouched.
template <>
bool NString::binaryUnpack<unsigned int>(unsigned int& value) const {
    if (m_nLength != 4)
        return false;
    const unsigned char* pbBytes = reinterpret_cast<const unsigned char*>(m_pcData);
    value = static_cast<unsigned int>(pbBytes[0]) | static_cast<unsigned int>(pbBytes[1]) << 8 |
            static_cast<unsigned int>(pbBytes[2]) << 16 | static_cast<unsigned int>(pbBytes[3]) << 24;
    return true;
}

// A null pointer sets the stream's badbit instead of being read. write() is unformatted output, so
// a field width set on the stream has no effect here.
std::ostream& operator<<(std::ostream& os, NString const& s) {
    if (s.pointer() == nullptr) {
        os.setstate(std::ios::badbit);
        return os;
    }
    return os.write(s.pointer(), static_cast<std::streamsize>(std::strlen(s.pointer())));
}

NString& operator<<(NString& s, int const& value) {
    return s += FormatNumber("%d", value, kIntMessage);
}

NString& operator<<(NString& s, unsigned int const& value) {
    // The cast makes 4294967295 come out as "-1", the same text the constructor from unsigned int
    // gives.
    return s += FormatNumber("%d", static_cast<int>(value), kIntMessage);
}

NString& operator<<(NString& s, double const& value) {
    return s += FormatNumber("%f", value, kDoubleMessage);
}

NString& operator<<(NString& s, float const& value) {
    return s += FormatNumber("%f", static_cast<double>(value), kDoubleMessage);
}

// A string of the 4 bytes a, b, NUL, c has a text length of 2, so only "ab" is appended. Without
// an embedded NUL the string is appended directly, with no temporary.
NString& operator<<(NString& s, NString const& other) {
    const unsigned int nText = static_cast<unsigned int>(std::strlen(other.pointer()));
    if (nText == other.length())
        return s += other;
    return s += NString(other.pointer(), nText);
}
