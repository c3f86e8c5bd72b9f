/*
 * Parses KEY = VALUE lines into a hash table of texts, and converts a text to a number or bool
 * only when a getter asks for it. init must run first: the getters check the flag that it sets at
 * its end. Malformed lines and values that do not convert are reported by throwing.
 */
#include "base/ncfgfile.h"

#include "base/nerror.h"
#include "base/nfile.h"

namespace {

const NString kStripSet("\r\n\t ");
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

}  // namespace

void NConfigFile::init(NString const& fileName) {
    NFile file(fileName, NString("r"));
    if (!file.isOpen())
        Error::chuck("NConfigFile::NConfigFile( const NString& a_filename ) - %s is not a valid .cfg file",
                     fileName.pointer());
    // Cleared only once the file is open, so a failed open leaves earlier settings as they were.
    m_settings.reset();
    m_settings.resize(15, false);
    while (!file.eof()) {
        const NString line = file.readLine(0);
        // A stream that failed short of the end would otherwise hand out empty lines for ever.
        if (!file.good() && !file.eof())
            break;
        if (line.length() == 0 || line[0] == '#')
            continue;
        // Splitting drops empty fields: "A==B" gives A and B and is accepted, while "A =" gives
        // one field and "A = B = C" three, and both are refused.
        const NLinkedList<NString> fields = line.split(NString("="), kNoLimit);
        if (fields.size() != 2)
            Error::chuck("Invalid line '%s' not in form KEY = VALUE", line.pointer());
        const NString key = fields.head().strip(kStripSet);
        const NString value = fields.tail().strip(kStripSet);
        // The table grows with the settings, so chains stay short in files of any size.
        if (m_settings.numItems() == m_settings.numBuckets())
            m_settings.resize(m_settings.numBuckets() + 5, false);
        // A repeated key overwrites the earlier value.
        m_settings[key] = value;
    }
    file.close();
    // Reached only if no line was refused, so a bad file leaves a new object uninitialised.
    m_bInitialised = true;
}

void NConfigFile::checkInitialised(char const* getter) const {
    if (!m_bInitialised)
        Error::chuck("NConfigFile::%s() - NConfigFile::init() has to be called first", getter);
}

NLinkedList<NString> NConfigFile::getKeys() const {
    checkInitialised("getKeys");
    return m_settings.keys();
}

NString const& NConfigFile::sOpt(NString const& key) const {
    checkInitialised("sOpt");
    // An unknown key ends in the list's own error, which does not name the key.
    return m_settings[key];
}

float NConfigFile::fOpt(NString const& key) const {
    checkInitialised("fOpt");
    const NString value = m_settings[key];
    if (!value.checkFloat())
        Error::chuck("NConfigFile::fOpt() - %s is not a float\n", value.pointer());
    return value.tofloat();
}

bool NConfigFile::bOpt(NString const& key) const {
    checkInitialised("bOpt");
    const NString value = m_settings[key];
    if (value == NString("T"))
        return true;
    if (value == NString("F"))
        return false;
    Error::chuck("NConfigFile::bOpt() - %s is not a bool ('T' or 'F')\n", value.pointer());
}

int NConfigFile::iOpt(NString const& key) const {
    checkInitialised("iOpt");
    const NString value = m_settings[key];
    if (!value.checkInt(10))
        Error::chuck("NConfigFile::iOpt() - %s is not an int\n", value.pointer());
    return value.toint(10);
}
