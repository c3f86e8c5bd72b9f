#pragma once
// NConfig: the recogniser's sectioned configuration. Texts of "[section]" headers and
// "name: value" or "name = value" options, with comments, "#include" of further files and the
// root marker "$(NROOT)", load into sections of named text options read through typed accessors.
// Loading only ever adds: later values replace earlier ones of the same section and name.
#include "base/nmap.h"
#include "base/nstring.h"

class NConfigSection {
public:
    explicit NConfigSection(NString const& name = NString());

    bool hasOpt(NString const& name) const { return m_options.contains(name); }
    NString const& sOpt(NString const& name) const;
    bool bOpt(NString const& name) const;
    int iOpt(NString const& name) const;
    float fOpt(NString const& name) const;
    void setOpt(NString const& name, NString const& value) { m_options[name] = value; }

    NString const& name() const { return m_sName; }
    // Every option name, in table order.
    NLinkedList<NString> optionNames() const { return m_options.keys(); }

private:
    // The stored value of an option; `accessor` names the operation in the not-found message.
    NString const& value(char const* accessor, NString const& name) const;

    NString m_sName;
    NMap<NString, NString> m_options;
};

class NConfig {
public:
    NConfig();

    // Reads the file whole and loads it; relative includes resolve against its folder.
    void load(NString const& fileName, NString const& root);
    // `fileName` only places relative includes; empty means the current folder.
    void loadString(NString const& text, NString const& root, NString const& fileName);

    bool hasSection(NString const& name) const { return m_sections.contains(name); }
    NConfigSection& section(NString const& name);
    NConfigSection const& section(NString const& name) const;
    // Every section name, in table order.
    NLinkedList<NString> sectionNames() const { return m_sections.keys(); }

    // Includes nest at most this deep; a deeper or cyclic include is refused naming its file.
    static constexpr unsigned int kMaxIncludeDepth = 32;

private:
    struct IncludeChain;

    void loadFile(NString const& fileName, NString const& root, IncludeChain const* pChain);
    void loadText(NString const& text, NString const& root, NString const& fileName,
                  IncludeChain const* pChain);
    void include(NString const& line, NString const& root, NString const& fileName,
                 IncludeChain const* pChain);
    void checkSection(NString const& name) const;

    NMap<NString, NConfigSection> m_sections;
};
