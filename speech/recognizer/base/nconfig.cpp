/*
 * Loads sectioned option text into a table and reads it back as text, bool, int or float. loadFile
 * reads a file and passes its text to loadText, which stores options line by line and calls
 * include for "#include" lines; include calls loadFile again, so nested files load on the spot.
 * They share one section table, so load order decides which value wins. The include chain lives on
 * the call stack and is what stops endless recursion. An error leaves in place what was stored
 * before it.
 */
#include "base/nconfig.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "base/nerror.h"
#include "base/nfile.h"

namespace {

const NString kStripSet("\r\n\t ");
const NString kRootMarker("$(NROOT)");
constexpr unsigned int kNotFound = 0xFFFFFFFFu;

bool IsIncludeSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The folder that relative includes of `fileName` resolve against.
NString FolderOf(NString const& fileName) {
    unsigned int nSlash = kNotFound;
    for (unsigned int i = 0; i < fileName.length(); ++i)
        if (fileName[i] == '/')
            nSlash = i;
    if (nSlash == kNotFound)
        return NString(".");
    // Here head(0) would be empty, and "/a.cfg" would lose its root.
    if (nSlash == 0)
        return NString("/");
    return fileName.head(nSlash);
}

std::string RealPath(NString const& fileName) {
    char acResolved[PATH_MAX];
    if (realpath(fileName.pointer(), acResolved) == nullptr)
        return std::string();
    return std::string(acResolved);
}

}  // namespace

// The files being loaded, innermost first: an include is refused when it would nest too deep or
// reopen a file that is still being loaded.
struct NConfig::IncludeChain {
    // Empty for a text without a file or a path that cannot be resolved; such a link never matches
    // in the cycle search.
    std::string sRealPath;
    unsigned int nDepth;
    IncludeChain const* pParent;
};

NConfigSection::NConfigSection(NString const& name) : m_sName(name), m_options(10) {}

NString const& NConfigSection::value(char const* accessor, NString const& name) const {
    if (!m_options.contains(name))
        Error::chuck("NConfigSection::%s() - Option '%s' not found in section '%s'", accessor, name.pointer(),
                     m_sName.pointer());
    return m_options[name];
}

NString const& NConfigSection::sOpt(NString const& name) const {
    return value("sOpt", name);
}

bool NConfigSection::bOpt(NString const& name) const {
    static char const* const kTrue[] = {"1", "true", "True", "TRUE", "yes", "Yes", "YES"};
    static char const* const kFalse[] = {"0", "false", "False", "FALSE", "no", "No", "NO"};
    // The match is exact, so "on", or "yes " with a trailing blank, ends in the error below.
    NString const& text = value("bOpt", name);
    for (char const* pcTrue : kTrue)
        if (text == NString(pcTrue))
            return true;
    for (char const* pcFalse : kFalse)
        if (text == NString(pcFalse))
            return false;
    Error::chuck("NConfigSection::bOpt() - Cannot extract bool from '%s' option %s.%s", text.pointer(),
                 m_sName.pointer(), name.pointer());
}

int NConfigSection::iOpt(NString const& name) const {
    NString const& text = value("iOpt", name);
    if (!text.checkInt(10))
        Error::chuck("NConfigSection::iOpt() - Cannot extract integer from '%s' option %s.%s", text.pointer(),
                     m_sName.pointer(), name.pointer());
    return text.toint(10);
}

float NConfigSection::fOpt(NString const& name) const {
    NString const& text = value("fOpt", name);
    if (!text.checkFloat())
        Error::chuck("NConfigSection::fOpt() - Cannot extract float from '%s' option %s.%s", text.pointer(),
                     m_sName.pointer(), name.pointer());
    return text.tofloat();
}

NConfig::NConfig() : m_sections(10) {}

// Needed before the lookup in section(), as indexing the non-const table adds missing names.
void NConfig::checkSection(NString const& name) const {
    if (!m_sections.contains(name))
        Error::chuck("NConfigSection::section() - Section '%s' not found", name.pointer());
}

NConfigSection& NConfig::section(NString const& name) {
    checkSection(name);
    return m_sections[name];
}

NConfigSection const& NConfig::section(NString const& name) const {
    checkSection(name);
    return m_sections[name];
}

void NConfig::load(NString const& fileName, NString const& root) {
    loadFile(fileName, root, nullptr);
}

void NConfig::loadString(NString const& text, NString const& root, NString const& fileName) {
    loadText(text, root, fileName, nullptr);
}

void NConfig::loadFile(NString const& fileName, NString const& root, IncludeChain const* pParent) {
    // The outermost file has depth 0, so depth 32 still loads and 33 is refused. The link stays
    // valid on the stack until the nested loads return.
    IncludeChain link{RealPath(fileName), pParent == nullptr ? 0 : pParent->nDepth + 1, pParent};
    if (link.nDepth > kMaxIncludeDepth)
        Error::chuck("NConfig::load() - #include nested deeper than %d at %s", kMaxIncludeDepth,
                     fileName.pointer());
    // Real paths are compared, so "./a.cfg" and "a.cfg" count as one file. An unresolved path
    // skips the search and is left to the open below to report.
    for (IncludeChain const* p = pParent; p != nullptr && !link.sRealPath.empty(); p = p->pParent)
        if (p->sRealPath == link.sRealPath)
            Error::chuck("NConfig::load() - #include cycle at %s", fileName.pointer());
    NFile file(fileName, NString("r"));
    const NString text = file.read();
    loadText(text, root, fileName, &link);
    file.close();
}

void NConfig::include(NString const& line, NString const& root, NString const& fileName,
                      IncludeChain const* pChain) {
    // A bare "#include" fails here with the string's own index error.
    if (!IsIncludeSpace(line[8]))
        Error::chuck("NConfig::load() - Missing whitespace after #include at %s", line.pointer());
    NString rest = line.tail(8);
    rest.stripComments('#');
    rest.stripComments(';');
    rest = rest.strip(kStripSet);
    const unsigned int n = rest.length();
    // A lone quote character would pass as both first and last, hence the length test.
    if (n < 2 || rest[0] != '"' || rest[n - 1] != '"')
        Error::chuck("NConfig::load() - Missing quotes #include at %s", line.pointer());
    NString path = rest.slice(1, n - 1);
    // Done before the test for a leading slash, so that a path under an absolute root is not
    // joined to the folder.
    path.replace(kRootMarker, root);
    if (!path.startswith(NString("/")))
        path = FolderOf(fileName) + NString("/") + path;
    // A text without a file of its own counts as the outermost level.
    IncludeChain const textLevel{std::string(), 0, nullptr};
    loadFile(path, root, pChain != nullptr ? pChain : &textLevel);
}

void NConfig::loadText(NString const& text, NString const& root, NString const& fileName,
                       IncludeChain const* pChain) {
    // Splits at either character and drops empty lines, so nLine counts non-empty lines from 0,
    // not lines as an editor shows them.
    const NLinkedList<NString> lines = text.split(NString("\r\n"), kNotFound);
    // Local to this text: an included file starts with no section, and the includer's own section
    // continues after it.
    bool bInSection = false;
    NString current;
    int nLine = 0;
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext, ++nLine) {
        NString line = p->m_tValue;
        if (line.startswith(NString("#include")))
            include(line, root, fileName, pChain);
        line.stripComments('#');
        line.stripComments(';');
        const unsigned int n = line.length();
        // The test is strict: "[main] " as left by a stripped comment and an indented "[b]" are no
        // headers, and a name such as " main " keeps its blanks.
        if (n >= 2 && line[0] == '[' && line[n - 1] == ']') {
            current = line.slice(1, n - 1);
            // A section met again is kept and extended; assigning a new one would empty it.
            if (!m_sections.contains(current))
                m_sections[current] = NConfigSection(current);
            // "[]" creates a section but allows no options in it.
            bInSection = current.length() != 0;
            continue;
        }
        if (n == 0)
            continue;
        // A colon wins even behind an equals sign: "start = 12:30" gives the name "start = 12" and
        // the value "30".
        unsigned int nSplit = line.contains(NString(":"));
        if (nSplit == kNotFound)
            nSplit = line.contains(NString("="));
        if (nSplit == kNotFound)
            continue;
        const NString name = line.head(nSplit).strip(kStripSet);
        NString value = line.tail(nSplit + 1).strip(kStripSet);
        // Checked before the section, so a line without a name is ignored outside sections too.
        if (name.length() == 0)
            continue;
        if (!bInSection)
            Error::chuck("NConfig::load() - No options allowed outside of section at line %d: %s", nLine,
                         line.pointer());
        // Only the value is expanded; a marker in the name stays.
        value.replace(kRootMarker, root);
        m_sections[current].setOpt(name, value);
    }
}
