/*
 * Turns a config section into a working lexicon search and runs phone strings through it.
 * Initialisation loads the phone map and then the database through the base class, and configures
 * the results processor whether or not there is a database. A search hands its string to the base,
 * matches it and reads the text back, so it needs initialisation first. The root map is separate
 * bookkeeping: changing the tree asks the network for the label and does not consult the map.
 */
#include "search/nrsearcher.h"

#include "base/nconfig.h"
#include "base/nerror.h"
#include "base/nfile.h"

namespace {

// Both maps start with the bucket count of a hundred labels.
constexpr unsigned int kRootMapSize = 100;
constexpr unsigned int kAllFields = 0xFFFFFFFFu;

}  // namespace

NRSearcher::NRSearcher() : m_rootMap(kRootMapSize), m_branchFlags(kRootMapSize) {}

NRSearcher::~NRSearcher() = default;

void NRSearcher::initialize(NConfigSection const& section, NConfig const& config, NString const&,
                            NString const&) {
    // The option's presence decides, not its value. Without it no other lexicon option is read and
    // the N-best size stays 0.
    m_bSearchEnabled = section.hasOpt("searchtree_ofile");
    if (m_bSearchEnabled)
        initVMM(section);
    m_resultsProcessor.initialize(config, section.sOpt("resultsproc"));
}

// Options are read one at a time, so when a later one is missing the N-best size has already been
// stored.
void NRSearcher::initVMM(NConfigSection const& section) {
    const NString database = section.sOpt("searchtree_ofile");
    m_nNBestSize = section.iOpt("nbestsize");
    const NString phonoMap = section.sOpt("phonomap_file");
    const NString language = section.sOpt("G2P_language");
    const NString g2pRoot = section.sOpt("G2P_root");
    if (!init(phonoMap, language, g2pRoot))
        Error::chuck(
            "TalRec: cannot initialise the lexicon search from phone map '%s' (G2P language '%s', root '%s')",
            phonoMap.pointer(), language.pointer(), g2pRoot.pointer());
    if (!loadDatabase(database))
        Error::chuck("TalRec: cannot load the lexicon database '%s'", database.pointer());
}

void NRSearcher::setRootMapFile(NString const& file, NString const& root) {
    NFile input(file, "r");
    int nLine = 0;
    while (input.good()) {
        const NString raw = input.readLine(0);
        // The read past a final line feed gives nothing and is no line.
        if (!input.good() && raw.length() == 0)
            break;
        // Blank and comment lines count too, so the number in an error is the line's place in the
        // file.
        ++nLine;
        const NString line = raw.strip("\r\n\t ");
        if (line.length() == 0 || line[0] == '#')
            continue;
        NArray<NString> fields;
        line.split(fields, NString("\t"), kAllFields);
        const unsigned int nFields = fields.size();
        // The field count is tested first, so a short line never has its third field indexed.
        // Kinds match exactly: "leaf" passes, "Leaf" does not.
        const bool bKind = nFields == 3 && (fields[2] == "branch" || fields[2] == "1" ||
                                            fields[2] == "leaf" || fields[2] == "0");
        if (!bKind)
            Error::chuck("TalRec: Error in mapfile %s on line %d: %s (%d)", file.pointer(), nLine,
                         line.pointer(), static_cast<int>(nFields));
        if (m_rootMap.contains(fields[0]))
            Error::chuck("TalRec: Repeated reference on line %d of mapfile %s", nLine, file.pointer());
        NString tree = fields[1];
        // With root "/data", "$(NROOT)/a/$(NROOT).tpl" becomes "/data/a//data.tpl": each
        // occurrence is replaced.
        tree.replace("$(NROOT)", root);
        m_rootMap[fields[0]] = tree;
        m_branchFlags[fields[0]] = fields[2] == "branch" || fields[2] == "1";
    }
    input.close();
    // Reached only when the whole file was accepted; after a throw the earlier name remains.
    m_sRootMapFile = file;
}

bool NRSearcher::canChangeRoot() const {
    return m_rootMap.numItems() > 0;
}

void NRSearcher::createGrammar(char const* grammarFile) {
    // Before the database the base only says so; a grammar that fails to load is an error to the
    // caller, not a success.
    const bool bReady = initialised();
    if (!createDatabase(grammarFile != nullptr ? grammarFile : "") && bReady)
        Error::chuck("TalRec: cannot create a grammar from '%s'", grammarFile != nullptr ? grammarFile : "");
}

void NRSearcher::changeRoot(NString const& label) {
    if (!network()->changeRoot(label.pointer()))
        Error::chuck("TalRec: No such label '%s' exists in the search space", label.pointer());
}

NString NRSearcher::search(NString const& recognised) {
    if (!m_bSearchEnabled)
        return NString();
    setRecognitionString(recognised);
    match(m_nNBestSize);
    return getResult();
}

NRResultsProcessor& NRSearcher::resultsProcessor() {
    return m_resultsProcessor;
}

bool NRSearcher::searchEnabled() const {
    return m_bSearchEnabled;
}

int NRSearcher::nbestSize() const {
    return m_nNBestSize;
}
