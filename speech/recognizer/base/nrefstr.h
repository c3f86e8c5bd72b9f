#pragma once
// NReferenceString: a read-only view of bytes held elsewhere, made without copying. Assignment
// moves the view; every operation that would change or allocate the bytes is refused. The view
// is valid only while the bytes it shows stay where they are.
#include "base/nstring.h"

class NReferenceString : public NString {
public:
    NReferenceString();
    NReferenceString(char const* bytes, unsigned int const& n);
    NReferenceString(char const* text);
    NReferenceString(NString const& other);
    NReferenceString(NReferenceString const& other);
    // Forgets the bytes; releases nothing.
    ~NReferenceString() override;

    using NString::operator=;
    NReferenceString& operator=(NReferenceString const& other);

    char* newAllocation(unsigned int const& n) override;
    void assignTo(void const* bytes, unsigned int const& n) override;
    void appendTo(void const* bytes, unsigned int const& n) override;
    void chomp() override;
    NString& vprintf(char const* format, va_list args) override;
    NString& replace(NString const& from, NString const& to) override;
    void stripComments(char commentChar) override;
    virtual char const& operator[](unsigned int const& i) const;

    // Throws the refusal of the named operation.
    [[noreturn]] void blocked(char const* name) const;
};
