#pragma once
// NString: the recogniser's byte string. It owns one buffer with a NUL byte after its bytes; the
// length is kept apart and may cover embedded NUL bytes. Short buffers come from the block pool
// (nstring_pool.h). Every failure is thrown as an NString through Error::chuck.
//
// The recogniser reads bytes as signed char wherever a byte becomes a number (hashing), whatever
// the compiler's default for plain char; comparisons and searches use the C library's unsigned
// byte order.
#include <cstdarg>
#include <iosfwd>

template <class T>
class NArray;
template <class T>
class NLinkedList;

class NString {
public:
    NString();
    NString(char const* text);
    NString(char const* bytes, unsigned int const& n);
    NString(NString const& other);
    NString(char const& c, unsigned int const& n);
    explicit NString(int const& value);
    // Formatted with "%d": values of 2^31 and above read negative.
    explicit NString(unsigned int const& value);
    explicit NString(double const& value);
    virtual ~NString();

    // Every change of the buffer ends in the virtual assignTo or appendTo, so a derived string
    // that overrides or blocks those two changes all of these operations with them.
    virtual NString& operator=(NString const& other);
    virtual NString& operator=(char const* text);
    virtual NString& operator+=(NString const& other);
    // A fresh, unfilled buffer of n bytes plus the terminator; the old content is lost.
    virtual char* newAllocation(unsigned int const& n);
    virtual void assignTo(void const* bytes, unsigned int const& n);
    virtual void appendTo(void const* bytes, unsigned int const& n);
    // Removes one line end (a newline and a carriage return before it).
    virtual void chomp();
    virtual NString& printf(char const* format, ...) __attribute__((format(printf, 2, 3)));
    virtual NString& vprintf(char const* format, va_list args);
    // Replaces every occurrence of `from`, leftmost first, without overlaps.
    virtual NString& replace(NString const& from, NString const& to);
    // Cuts the string at a comment character that starts it or follows a blank or tab.
    virtual void stripComments(char commentChar);

    unsigned int length() const { return m_nLength; }
    char const* pointer() const { return m_pcData; }

    bool operator==(NString const& other) const;
    bool operator!=(NString const& other) const { return !(*this == other); }
    bool operator<(NString const& other) const;
    bool operator<=(NString const& other) const;
    bool operator>(NString const& other) const;
    bool operator>=(NString const& other) const;

    char& operator[](unsigned int const& i);
    char const& operator[](unsigned int const& i) const;

    // Splitting into fields: runs of separators at either end and between fields give nothing.
    // A field limit m (4294967295 means none) makes field m the whole rest of the text.
    void split(NArray<NString>& fields, char separator, unsigned int const& limit) const;
    void split(NArray<NString>& fields, NString const& separators, unsigned int const& limit) const;
    void split(NLinkedList<NString>& fields, NString const& separators, unsigned int const& limit) const;
    NLinkedList<NString> split(NString const& separators, unsigned int const& limit) const;

    NString head(unsigned int const& n) const;
    NString tail(unsigned int const& position) const;
    NString slice(unsigned int const& start, unsigned int const& end) const;
    NString strip(NString const& set) const;
    NString lowercase() const;
    NString uppercase() const;
    NString hexcoded() const;
    NString operator+(NString const& other) const;
    NString basename() const;
    NString basename(NString const& suffix) const;
    NString dirname() const;
    NString prefixDirname() const;

    // Positions are unsigned; 4294967295 means not found.
    unsigned int contains(NString const& s) const;
    unsigned int containsafter(NString const& s, unsigned int const& position) const;
    bool startswith(NString const& s) const;
    bool endswith(NString const& s) const;
    bool checkInt(unsigned int const& base) const;
    bool checkUint(unsigned int const& base) const;
    bool checkFloat() const;
    int toint(unsigned int const& base) const;
    unsigned int touint(unsigned int const& base) const;
    float tofloat() const;
    bool tobool() const;

    // Reads a string of exactly the size of T as a little-endian value.
    template <class T>
    bool binaryUnpack(T& value) const;

protected:
    // Throws the range message for an index that is not below the length.
    void checkIndex(unsigned int const& i) const;

    unsigned int m_nLength;
    char* m_pcData;
};

template <>
bool NString::binaryUnpack<unsigned int>(unsigned int& value) const;

std::ostream& operator<<(std::ostream& os, NString const& s);

// Appending operators: numbers in "%d" or "%f" form, strings up to their first NUL byte.
NString& operator<<(NString& s, int const& value);
NString& operator<<(NString& s, unsigned int const& value);
NString& operator<<(NString& s, double const& value);
NString& operator<<(NString& s, float const& value);
NString& operator<<(NString& s, NString const& other);
