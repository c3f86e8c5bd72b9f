#pragma once
// NSDConfig: the speech detector's options, "KEY = VALUE" lines (any second token stands for
// "=", so "KEY : VALUE" reads the same) from a file or from the text itself, kept as text and
// read through typed getters. Every stage of the detector reads its own keys from the same
// configuration and ignores the others. Also the line format of the detector's report.
#include "base/nautostr.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "base/nstringhash.h"

class NSDConfig : public NStringHash<NString> {
public:
    NSDConfig() : m_initialised(false) {}

    // Starts from an empty table; `nameOrText` is a file name, or the text when `isText`.
    void init(NString const& nameOrText, bool const& isText);

    // What the stages read their options through: an empty name means no configuration, and
    // gives false.
    bool load(NString const& nameOrText, bool const& isText);

    NLinkedList<NString> getKeys() const;
    NString const& sOpt(NString const& key) const;
    int iOpt(NString const& key) const;
    float fOpt(NString const& key) const;
    // "T", "1", "true" or "F", "0", "false", exactly.
    bool bOpt(NString const& key) const;
    bool has(NString const& key) const { return contains(key); }

    // The option readers of the stages: false when the key is absent or its value equals the
    // default (reals within 0.001); a value out of range throws `message` with the value.
    // Reals must be greater than 0, integers not negative.
    bool changedReal(char const* key, float const& defaultValue, char const* message, float& value) const;
    bool changedInt(char const* key, int const& defaultValue, char const* message, int& value) const;

    // One report line each: "name:: [value]".
    static void reportString(NAutoString& report, NString const& name, NString const& value);
    static void reportInt(NAutoString& report, NString const& name, int const& value);
    static void reportIntList(NAutoString& report, NString const& name, NLinkedList<int> const& values);

    static int maxFrame(int a, int b) { return a > b ? a : b; }
    static int minFrame(int a, int b) { return a < b ? a : b; }
    // Told of every option a stage stores with a value other than its default; shows nothing.
    static void displayOptionChange(NString const& key, NString const& defaultText, NString const& newText);

private:
    void checkInitialised(char const* getter) const;
    void addLine(NString line);

    bool m_initialised;
};
