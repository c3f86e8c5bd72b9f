/*
 * Parses option lines into the string table the class inherits and converts the stored text only
 * when a getter asks for it. load() passes a non-empty name to init(), which cuts the text into
 * lines for addLine(); the getters throw until init() has completed once. The changed... readers
 * build on the typed getters and write to the caller's variable only for a valid value that
 * differs from the default.
 */
#include "frontend/nsdcfg.h"

#include <cmath>

#include "base/nerror.h"
#include "base/nfile.h"

namespace {

const NString kTokenSeparators("\r\n\t ");
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;
constexpr float kRealTolerance = 0.001f;

}  // namespace

void NSDConfig::init(NString const& nameOrText, bool const& isText) {
    reset();
    resize(15, false);
    NString text;
    if (isText) {
        text = nameOrText;
    } else {
        NFile file(nameOrText, NString("r"));
        text = file.read();
        file.close();
    }
    // Lines are cut at "\n" alone; a "\r" left at the end disappears in addLine(), where it is a
    // token separator.
    const NLinkedList<NString> lines = text.split(NString("\n"), kNoLimit);
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext)
        addLine(p->m_tValue);
    // Set last, so when a first init() throws on a missing file or a short line, the getters go on
    // refusing.
    m_initialised = true;
}

bool NSDConfig::load(NString const& nameOrText, bool const& isText) {
    if (nameOrText.length() == 0)
        return false;
    init(nameOrText, isText);
    return true;
}

void NSDConfig::addLine(NString line) {
    line.stripComments('#');
    const NLinkedList<NString> tokens = line.split(kTokenSeparators, kNoLimit);
    // Blank lines and lines holding only a comment have no tokens and are skipped.
    if (tokens.size() == 0)
        return;
    // The value is the third token whatever the second is; a shorter line throws the list's
    // index error.
    const NString& value = tokens[2];
    // The table grows with the settings, so chains stay short.
    if (numItems() == numBuckets())
        resize(numBuckets() + 5, false);
    (*this)[tokens.head()] = value;
}

void NSDConfig::checkInitialised(char const* getter) const {
    if (!m_initialised)
        Error::chuck("NConfigFile::%s() - NConfigFile::init() has to be called first", getter);
}

NLinkedList<NString> NSDConfig::getKeys() const {
    checkInitialised("getKeys");
    return keys();
}

NString const& NSDConfig::sOpt(NString const& key) const {
    checkInitialised("sOpt");
    return (*this)[key];
}

int NSDConfig::iOpt(NString const& key) const {
    checkInitialised("iOpt");
    NString const& value = (*this)[key];
    // The whole text is checked before conversion, so "1.5" throws instead of being read as 1.
    if (!value.checkInt(10))
        Error::chuck("NConfigFile::iOpt() - %s is not an int\n", value.pointer());
    return value.toint(10);
}

float NSDConfig::fOpt(NString const& key) const {
    checkInitialised("fOpt");
    NString const& value = (*this)[key];
    if (!value.checkFloat())
        Error::chuck("NConfigFile::fOpt() - %s is not a float\n", value.pointer());
    return value.tofloat();
}

// The comparison is case-sensitive: "TRUE" throws. No return follows the last call because it
// throws.
bool NSDConfig::bOpt(NString const& key) const {
    checkInitialised("bOpt");
    NString const& value = (*this)[key];
    if (value == NString("T") || value == NString("1") || value == NString("true"))
        return true;
    if (value == NString("F") || value == NString("0") || value == NString("false"))
        return false;
    Error::chuck("NConfigFile::bOpt() - '%s' is not a bool ('T', '1' or 'true', or 'F', '0' or 'false')\n",
                 value.pointer());
}

// `message` is a format string that receives a double. The range is checked before the default,
// and a value within the tolerance leaves `value` untouched: with a default of 0.3, 0.3005 is
// ignored.
bool NSDConfig::changedReal(char const* key, float const& defaultValue, char const* message,
                            float& value) const {
    if (!has(key))
        return false;
    const float v = fOpt(key);
    // Written as a negated comparison so that NaN is refused along with 0 and negative values.
    if (!(v > 0.0f))
        Error::chuck(message, static_cast<double>(v));
    if (std::fabs(v - defaultValue) <= kRealTolerance)
        return false;
    displayOptionChange(key, NString(static_cast<double>(defaultValue)), NString(static_cast<double>(v)));
    value = v;
    return true;
}

// Here `message` receives an int, 0 is allowed, and the comparison with the default is exact.
bool NSDConfig::changedInt(char const* key, int const& defaultValue, char const* message, int& value) const {
    if (!has(key))
        return false;
    const int v = iOpt(key);
    if (v < 0)
        Error::chuck(message, v);
    if (v == defaultValue)
        return false;
    displayOptionChange(key, NString(defaultValue), NString(v));
    value = v;
    return true;
}

void NSDConfig::reportString(NAutoString& report, NString const& name, NString const& value) {
    report += name + NString(":: [") + value + NString("]\n");
}

void NSDConfig::reportInt(NAutoString& report, NString const& name, int const& value) {
    reportString(report, name, NString(value));
}

// Each number brings its own leading space, so 3 and 45 give "[ 3 45]" and an empty list gives
// "[]".
void NSDConfig::reportIntList(NAutoString& report, NString const& name, NLinkedList<int> const& values) {
    NString text;
    for (auto* p = values.firstElement(); p != nullptr; p = p->m_pNext)
        text += NString(" ") + NString(p->m_tValue);
    reportString(report, name, text);
}

void NSDConfig::displayOptionChange(NString const&, NString const&, NString const&) {}
