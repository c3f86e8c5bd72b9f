/*
 * Makes a string that points at bytes held elsewhere by setting the pointer and length NString
 * keeps, so the base's reading operations work on it unchanged. Assignment goes through the base
 * operator to the virtual assignTo here, which only moves the pointer. The destructor has to
 * detach the pointer first, because the base destructor frees whatever m_pcData holds.
 */
#include "base/nrefstr.h"

#include <cstring>

#include "base/nerror.h"
#include "base/nstring_pool.h"

namespace {

// The view of an empty text is the program's own, never the pool's shared buffer.
char const g_acEmptyText[1] = {'\0'};

char* Viewed(char const* bytes) {
    return const_cast<char*>(bytes);
}

char const* Checked(char const* bytes) {
    if (bytes == nullptr)
        Error::chuck("Null pointer passed to NReferenceString constructor");
    return bytes;
}

}  // namespace

NReferenceString::NReferenceString() {
    m_pcData = Viewed(g_acEmptyText);
}

NReferenceString::NReferenceString(char const* bytes, unsigned int const& n) {
    // The base constructor left m_pcData on the shared empty buffer, so overwriting it loses no
    // allocation.
    m_pcData = Viewed(Checked(bytes));
    m_nLength = n;
}

NReferenceString::NReferenceString(char const* text) {
    m_pcData = Viewed(Checked(text));
    m_nLength = static_cast<unsigned int>(std::strlen(text));
}

NReferenceString::NReferenceString(NString const& other) {
    m_pcData = Viewed(other.pointer());
    m_nLength = other.length();
}

// Starts from the empty base, since the base copy constructor would allocate a copy that the body
// then loses.
NReferenceString::NReferenceString(NReferenceString const& other) : NString() {
    m_pcData = Viewed(other.pointer());
    m_nLength = other.length();
}

// The base destructor then releases the shared empty buffer, which releases nothing.
NReferenceString::~NReferenceString() {
    m_pcData = _nstring_empty();
    m_nLength = 0;
}

NReferenceString& NReferenceString::operator=(NReferenceString const& other) {
    NString::operator=(other);
    return *this;
}

void NReferenceString::assignTo(void const* bytes, unsigned int const& n) {
    m_pcData = Viewed(Checked(static_cast<char const*>(bytes)));
    m_nLength = n;
}

char* NReferenceString::newAllocation(unsigned int const&) {
    blocked("newAllocation");
}

// The base operator+= returns early for an empty string, so appending nothing to a view is not
// refused.
void NReferenceString::appendTo(void const*, unsigned int const&) {
    blocked("appendTo");
}

void NReferenceString::chomp() {
    blocked("chomp");
}

NString& NReferenceString::vprintf(char const*, va_list) {
    blocked("vprintf");
}

NString& NReferenceString::replace(NString const&, NString const&) {
    blocked("replace");
}

void NReferenceString::stripComments(char) {
    blocked("stripComments");
}

// Declaring this one hides the base's writable operator[] from callers that hold an
// NReferenceString.
char const& NReferenceString::operator[](unsigned int const& i) const {
    return NString::operator[](i);
}

void NReferenceString::blocked(char const* name) const {
    Error::chuck("NReferenceString::%s() - non-const method blocked", name);
}
