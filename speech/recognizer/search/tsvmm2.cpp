/*
 * Connects the confusion map, the lexicon dictionary and the search network, and passes loading,
 * matching and results through to them. A successful init has to come first, because both database
 * loads are refused without it. After a load, setRecognitionString turns phones into indices in
 * m_symbols, match hands that array to the network, and getResult reads the network's text.
 */
#include "search/tsvmm2.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "base/nstring_std.h"
#include "search/stringtokenizer.h"

bool TSVMM2::init(NString const& phonoMapFile, NString const& g2pLanguage, NString const& g2pRoot) {
    // Cleared first, so a repeated init that fails leaves the object refusing loads even if an
    // earlier one succeeded.
    m_bInitialised = false;
    if (!m_phonoMap.read(ToStdString(phonoMapFile).c_str()))
        return false;
    // The dictionary is built on the map's reference symbols, so the map must have been read by
    // now.
    if (!m_dictionary.init(m_phonoMap.getRefSymbolMap(), ToStdString(g2pLanguage).c_str(),
                           ToStdString(g2pRoot).c_str()))
        return false;
    m_network.setPhonoMap(&m_phonoMap);
    if (!m_network.setDictionary(&m_dictionary))
        return false;
    m_bInitialised = true;
    return true;
}

bool TSVMM2::loadDatabase(NString const& name) {
    return load(name, "loadDatabase", false);
}

bool TSVMM2::createDatabase(NString const& name) {
    return load(name, "createDatabase", true);
}

bool TSVMM2::load(NString const& name, char const* caller, bool announce) {
    if (!m_bInitialised) {
        std::fprintf(stderr, "Run init() before calling %s()\n", caller);
        return false;
    }
    const std::string file = ToStdString(name);
    if (file.size() < 4) {
        std::fprintf(stderr, "%s: no template extension in '%s'\n", caller, file.c_str());
        return false;
    }
    // The last four characters count as the extension: "VOC.XML" splits into "VOC" and ".XML".
    // Only the extension is lowered, so the file names built from the base keep their case.
    const std::string base = file.substr(0, file.size() - 4);
    std::string extension = file.substr(file.size() - 4);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool bXml = extension == ".xml";
    if (!m_network.loadDictionary((base + ".dic").c_str()))
        return false;
    if (bXml) {
        if (announce)
            std::printf("Create grammar from XML template\n");
        return m_network.loadFromXMLTemplateFile(file.c_str());
    }
    if (announce)
        std::printf("Create grammar from template\n");
    // The superwords go in before the template, whose lines may name them; a failure there skips
    // the template.
    return m_network.loadSuperWord((base + ".wprn").c_str()) && m_network.loadFromTemplateFile(file.c_str());
}

void TSVMM2::setRecognitionString(NString const& phones) {
    // Emptied before the length test, so an empty string also discards the previous phones.
    m_symbols.clear();
    if (phones.length() == 0)
        return;
    static constexpr char const* kSeparators = " \t\r\n";
    StringTokenizer tokens(ToStdString(phones).c_str());
    m_symbols.reserve(tokens.count(kSeparators));
    for (char const* phone = tokens.next(kSeparators); phone != nullptr; phone = tokens.next(kSeparators))
        m_symbols.push_back(m_phonoMap.RecSym2Index(phone));
}

float TSVMM2::match(int nbest) {
    return m_network.search(m_symbols.data(), symbolCount(), nbest);
}

NString TSVMM2::getResult() {
    return m_network.getResults();
}
