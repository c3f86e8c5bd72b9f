/*
 * Turns pronunciations into phone lattices and files them by word. They come from dictionary
 * lines, gathered in a pending record until the word changes, or from the grapheme-to-phoneme
 * converter; either way makeLattice() builds a network from the phone text and encodes it. The
 * result goes into the name table and, under the same name, into the pattern's grammar list.
 * init() must come first, because it creates the records, token map and pattern that the other
 * steps use. File reading and conversion share the same records, so neither may count on what the
 * other left there.
 */
#include "search/dictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/narray.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "g2p/g2p_interface.h"
#include "networks/ngrammararray.h"
#include "networks/nsearchlattice.h"
#include "networks/nsymbolnetwork.h"
#include "networks/tspattern.h"
#include "search/stringtokenizer.h"

namespace {

constexpr const char* kDelimiters = " \t\r\n";
constexpr float kFixedPointScale = 2048.0f;

// The copy is made with new[], so its owner must release it with delete[], as deleteEntry() does.
char* CopyText(const char* text) {
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

Dictionary::Dictionary()
    : m_pSymbols(nullptr),
      m_nNextIndex(0),
      m_pPattern(nullptr),
      m_pWords(nullptr),
      m_pTokenMap(nullptr),
      m_bConverterOpen(false) {}

// The pattern is deleted before the token map it was set up with, the same order as in init().
Dictionary::~Dictionary() {
    releaseConverterBuffer();
    delete m_pPattern;
    if (m_bConverterOpen)
        ZPH_G2P_Close();
    clear();
    delete m_pTokenMap;
}

bool Dictionary::init(SymbolMap* symbols, const char* language, const char* g2pRoot) {
    clear();
    m_pSymbols = symbols;
    if (symbols == nullptr) {
        std::fprintf(stderr, "Dictionary::init() - no phone symbols given\n");
        return false;
    }
    // A second init may change the language, which the converter only takes when it opens.
    if (m_bConverterOpen)
        ZPH_G2P_Close();
    _ZPH_G2P_Param param = ZPH_G2P_DefaultParam();
    // param.root points into this string, so it must live until the converter has been opened.
    const std::string folder = g2pRoot != nullptr ? g2pRoot : "";
    param.root = folder.c_str();
    param.language = ZPH_G2P_LANG_EN;
    // English is the default set above: a null language and any code other than KR or SP keep it,
    // along with the given folder.
    if (language == nullptr) {
        std::printf("G2P: language=%s, binary_path=%s\n", "EN", folder.c_str());
    } else if (std::strcmp(language, "KR") == 0) {
        param.language = ZPH_G2P_LANG_KR;
        param.root = nullptr;
    } else if (std::strcmp(language, "SP") == 0) {
        param.language = ZPH_G2P_LANG_SP;
        param.root = nullptr;
    }
    const unsigned code = ZPH_G2P_Open(&param);
    m_bConverterOpen = code <= ZPH_G2P_SUCCESS_LIMIT;

    // The records are allocated once and kept over later init() calls; the destructor frees them.
    if (m_pWords == nullptr) {
        m_pWords = new _Word[kConverterRecords];
        for (int i = 0; i < kConverterRecords; ++i) {
            m_pWords[i].word = new char[ZPH_G2P_WORD_BUFFER];
            m_pWords[i].phones = new char[ZPH_G2P_PHONE_BUFFER];
            m_pWords[i].kind = 0;
            emptyRecord(m_pWords[i]);
        }
    }

    // Dropping the old pattern before the symbols are checked makes ready() fail if init() returns
    // early below.
    delete m_pPattern;
    m_pPattern = nullptr;
    delete m_pTokenMap;
    m_pTokenMap = nullptr;
    NArray<NString> names(static_cast<unsigned int>(symbols->size()));
    // The names are stored by symbol index because makeLattice() uses that index as the node
    // symbol in networks built on this token map.
    for (int i = 0; i < symbols->size(); ++i) {
        const char* name = symbols->Idx2Sym(static_cast<IDX_TYPE>(i));
        if (name == nullptr) {
            std::fprintf(stderr, "Dictionary::init() - phone symbol %d is missing\n", i);
            return false;
        }
        names[static_cast<unsigned int>(i)] = name;
    }
    try {
        m_pTokenMap = new NTokenMap(names);
        m_pPattern = new TSPattern();
        m_pPattern->init(*m_pTokenMap);
    } catch (NString const& error) {
        std::fprintf(stderr, "Dictionary::init() - %s\n", error.pointer());
        // Without a pattern ready() reports false. The token map may stay, as the next init() or
        // the destructor deletes it.
        delete m_pPattern;
        m_pPattern = nullptr;
        return false;
    }
    // Tested last, so that the pattern and token map exist even without a converter: ready() does
    // not look at the converter, and read() can still load a file after this failure.
    if (!m_bConverterOpen) {
        std::fprintf(stderr, "Dictionary::init() - the converter did not open (language %s, code %u)\n",
                     language != nullptr ? language : "EN", code);
        return false;
    }
    return true;
}

bool Dictionary::ready(const char* operation) const {
    if (m_pPattern != nullptr && m_pSymbols != nullptr)
        return true;
    std::fprintf(stderr, "Dictionary::%s() - run init() first\n", operation);
    return false;
}

void Dictionary::emptyRecord(_Word& record) const {
    record.word[0] = '\0';
    record.phones[0] = '\0';
    record.count = 0;
}

void Dictionary::releaseConverterBuffer() {
    if (m_pWords == nullptr)
        return;
    for (int i = 0; i < kConverterRecords; ++i) {
        delete[] m_pWords[i].word;
        delete[] m_pWords[i].phones;
    }
    delete[] m_pWords;
    m_pWords = nullptr;
}

bool Dictionary::read(const char* file) {
    if (!ready("read"))
        return false;
    _Word& pending = m_pWords[0];
    // An earlier add() may have left converter output in record 0, which must not be taken for a
    // pending word.
    emptyRecord(pending);
    std::ifstream in;
    if (file != nullptr)
        in.open(file, std::ios::binary);
    if (file == nullptr || !in.is_open()) {
        std::printf("There is no dictionary file: %s\n", file != nullptr ? file : "");
        return false;
    }
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber)
        takeLine(line, file, lineNumber);
    // A word is stored when a different one follows, so the last word of the file needs this extra
    // call.
    storePending();
    return true;
}

void Dictionary::takeLine(std::string& line, const char* file, int lineNumber) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    if (line.size() > static_cast<size_t>(kMaxLine)) {
        std::fprintf(stderr, "Dictionary::read() - %s:%d: line longer than %d characters, skipped\n", file,
                     lineNumber, kMaxLine);
        return;
    }
    const size_t wordStart = line.find_first_not_of(kDelimiters);
    if (wordStart == std::string::npos)
        return;
    const size_t wordEnd = std::min(line.find_first_of(kDelimiters, wordStart), line.size());
    std::string word = line.substr(wordStart, wordEnd - wordStart);
    std::string pronunciation;
    const size_t pronStart = line.find_first_not_of(kDelimiters, wordEnd);
    if (pronStart != std::string::npos) {
        pronunciation = line.substr(pronStart, line.find_first_of("\r\n", pronStart) - pronStart);
        pronunciation.erase(pronunciation.find_last_not_of(kDelimiters) + 1);
    }
    // "read(2)" is a further pronunciation of "read".
    if (word.back() == ')') {
        const size_t open = word.rfind('(');
        if (open != std::string::npos)
            word.erase(open);
    }
    // The length is checked after the suffix is cut, so "(2)" does not count towards it; a word
    // that is nothing but "(2)" ends up empty and is refused.
    if (word.empty() || word.size() > static_cast<size_t>(kMaxWord)) {
        std::fprintf(stderr, "Dictionary::read() - %s:%d: word empty or longer than %d characters, skipped\n",
                     file, lineNumber, kMaxWord);
        return;
    }
    _Word& pending = m_pWords[0];
    // Only accepted lines that follow each other are joined here. A word that returns later in the
    // file is merged by store() instead.
    const bool bSameWord = pending.count > 0 && word == pending.word;
    // The 3 is the length of " | ". With 200 characters held, a further 196 just fit, as 200 + 3 +
    // 196 = 399.
    const size_t joined =
        bSameWord ? std::strlen(pending.phones) + 3 + pronunciation.size() : pronunciation.size();
    if (joined > static_cast<size_t>(kMaxPronunciation)) {
        std::fprintf(
            stderr,
            "Dictionary::read() - %s:%d: pronunciations of %s longer than %d characters, line skipped\n",
            file, lineNumber, word.c_str(), kMaxPronunciation);
        return;
    }
    if (bSameWord) {
        std::strcat(pending.phones, " | ");
        std::strcat(pending.phones, pronunciation.c_str());
        ++pending.count;
        return;
    }
    // The previous word must be stored before its text is overwritten below.
    storePending();
    std::memcpy(pending.word, word.c_str(), word.size() + 1);
    std::memcpy(pending.phones, pronunciation.c_str(), pronunciation.size() + 1);
    pending.count = 1;
}

void Dictionary::storePending() {
    _Word& pending = m_pWords[0];
    if (pending.count > 0) {
        // One record is passed whatever the count says, since all the pronunciations lie in its
        // text, parted by bars; count only tells whether a word is pending and whether to join.
        NSearchLattice* lattice = makeLattice(pending.word, 1, &pending);
        if (lattice != nullptr)
            store(pending.word, lattice);
    }
    emptyRecord(pending);
}

dic_entry* Dictionary::add(const char* word) {
    if (word == nullptr) {
        std::fprintf(stderr, "Dictionary::add() - no word given\n");
        return nullptr;
    }
    // A known word returns its entry before ready() or the converter is involved, so adding it
    // again changes nothing.
    if (dic_entry* entry = lookup(word))
        return entry;
    if (!ready("add"))
        return nullptr;
    const size_t length = std::strlen(word);
    if (length == 0 || length > static_cast<size_t>(kMaxWord)) {
        std::fprintf(stderr, "Dictionary::add() - word empty or longer than %d characters: %s\n", kMaxWord,
                     word);
        return nullptr;
    }
    for (int i = 0; i < kConverterRecords; ++i)
        emptyRecord(m_pWords[i]);
    // Passed in as the number of records available; afterwards makeLattice() reads it as the
    // number to chain one after another.
    int count = kConverterRecords;
    const unsigned code = ZPH_G2P_Run(word, m_pWords, &count);
    if (code > ZPH_G2P_SUCCESS_LIMIT) {
        std::fprintf(stderr, "Dictionary::add() - the converter refused %s (code %u)\n", word, code);
        return nullptr;
    }
    NSearchLattice* lattice = makeLattice(word, count, m_pWords);
    return lattice != nullptr ? insertEntry(word, lattice) : nullptr;
}

dic_entry* Dictionary::lookup(const char* name) const {
    return name != nullptr ? static_cast<dic_entry*>(m_names.get(name)) : nullptr;
}

void Dictionary::remove(const char* name) {
    // The table is keyed by the entry's own name text, so the entry is taken out before that text
    // is freed. The grammar list is not touched here.
    if (name != nullptr)
        deleteEntry(static_cast<dic_entry*>(m_names.remove(name)));
}

void Dictionary::clear() {
    for (unsigned int slot = 0; slot < m_names.size(); ++slot)
        deleteEntry(static_cast<dic_entry*>(m_names.valueAt(slot)));
    m_names.clear();
}

void Dictionary::deleteEntry(dic_entry* entry) {
    if (entry == nullptr)
        return;
    delete[] entry->name;
    delete entry->lattice;
    delete entry;
}

// With 40 symbols the code is 39; without symbols it is 0.
unsigned int Dictionary::nullCode() const {
    const int count = m_pSymbols != nullptr ? m_pSymbols->size() : 0;
    return count > 0 ? static_cast<unsigned int>(count - 1) : 0u;
}

void Dictionary::prepareNetwork(NSymbolNetwork& network) const {
    network.setScale(kFixedPointScale);
}

void Dictionary::appendLattice(NSymbolNetwork& network, NSearchLattice const& lattice, unsigned int& start,
                               unsigned int& end) const {
    NSymbolNetwork copy(m_pTokenMap);
    prepareNetwork(copy);
    lattice.setNetwork(copy);
    // Both numbers are worked out before the join, which appends the copy's nodes: with 2 nodes
    // present and 5 in the copy, start is 2 and end is 6. This relies on a lattice's first and
    // last nodes being its start and end.
    start = network.numNodes();
    end = start + copy.numNodes() - 1;
    network.join(copy, false, 0);
}

NSearchLattice* Dictionary::encode(NSymbolNetwork& network, const char* name, bool reduce) const {
    try {
        // The reduction works on the caller's network itself, so node numbers taken earlier should
        // not be used after this call.
        if (reduce) {
            network.expandNulls(NSymbolNetwork::kNullSymbol, EXACT, false, true);
            network.minimize(EXACT);
        }
        network.compact();
        NSearchLattice* lattice = new NSearchLattice(network, nullCode());
        // enterInGrammarList() finds the lattice by this name, so it must be set before the
        // lattice is filed.
        lattice->name() = name;
        return lattice;
    } catch (NString const& error) {
        std::fprintf(stderr, "Dictionary: no lattice for %s: %s\n", name, error.pointer());
        return nullptr;
    }
}

// Each record becomes a bundle of parallel phone chains between two null nodes, and the end of one
// bundle is the start of the next. "a b | c" thus gives the paths a-b and c. Blank records add no
// nodes; if all are blank, the network is a single null node.
NSearchLattice* Dictionary::makeLattice(const char* name, int count, _Word* words) {
    if (!ready("makeLattice") || name == nullptr)
        return nullptr;
    NSymbolNetwork network(m_pTokenMap);
    prepareNetwork(network);
    unsigned int start = network.addNode(NSymbolNetwork::kNullSymbol);
    StringTokenizer phones;
    for (int i = 0; words != nullptr && i < count; ++i) {
        const std::string text = words[i].phones;
        if (text.find_first_not_of(kDelimiters) == std::string::npos)
            continue;
        const unsigned int end = network.addNode(NSymbolNetwork::kNullSymbol);
        // Every "|" parts two alternatives, so "a |" offers the word without phones too.
        for (size_t from = 0; from <= text.size();) {
            // After the last alternative find() gives npos, which is clipped to the text length;
            // from then becomes one more than that and the loop ends.
            const size_t bar = std::min(text.find('|', from), text.size());
            unsigned int previous = start;
            phones.init(text.substr(from, bar - from).c_str());
            from = bar + 1;
            for (char* phone = phones.next(kDelimiters); phone != nullptr; phone = phones.next(kDelimiters)) {
                const IDX_TYPE index = m_pSymbols->Sym2Idx(phone);
                const unsigned int node =
                    network.addNode(static_cast<unsigned short>(static_cast<short>(index)));
                network.addArc(previous, node, 0);
                previous = node;
            }
            // If the alternative had no phones, previous is still start, and this arc leads
            // straight past the word.
            network.addArc(previous, end, 0);
        }
        start = end;
    }
    return encode(network, name, true);
}

// Takes over the lattice. An entry without a lattice simply receives it; otherwise the old and new
// ones are set side by side between a common start and end, and reduced together.
dic_entry* Dictionary::store(const char* name, NSearchLattice* lattice) {
    dic_entry* entry = lookup(name);
    if (entry == nullptr)
        return insertEntry(name, lattice);
    if (entry->lattice != nullptr) {
        // A word seen again: its pronunciations join the ones it has.
        NSymbolNetwork network(m_pTokenMap);
        prepareNetwork(network);
        const unsigned int start = network.addNode(NSymbolNetwork::kNullSymbol);
        const unsigned int end = network.addNode(NSymbolNetwork::kNullSymbol);
        for (NSearchLattice const* part : {entry->lattice, lattice}) {
            unsigned int first = 0;
            unsigned int last = 0;
            appendLattice(network, *part, first, last);
            network.addArc(start, first, 0);
            network.addArc(last, end, 0);
        }
        // Its nodes were already copied into the network. The entry's own lattice is deleted only
        // once encoding has succeeded, so on failure the entry keeps its old pronunciations.
        delete lattice;
        lattice = encode(network, name, true);
        if (lattice == nullptr)
            return nullptr;
        delete entry->lattice;
    }
    entry->lattice = lattice;
    enterInGrammarList(*lattice);
    return entry;
}

dic_entry* Dictionary::insertEntry(const char* name, NSearchLattice* lattice) {
    // The entry needs its own copy of the name, as the caller may pass the pending record, which
    // is overwritten by the next word. Neither clear() nor init() resets the index counter, so
    // later entries go on counting upwards.
    dic_entry* entry = new dic_entry{CopyText(name), lattice, m_nNextIndex++};
    m_names.insert(entry->name, entry);
    if (lattice != nullptr)
        enterInGrammarList(*lattice);
    return entry;
}

void Dictionary::enterInGrammarList(NSearchLattice const& lattice) {
    NGrammarArray* list = grammarList();
    // A name already listed keeps its position and only its lattice is replaced, so positions do
    // not shift when a word gains pronunciations.
    const unsigned int position = list->indexOf(lattice.name());
    if (position == NNameHasher<NPatternArray<NSearchLattice>, NString>::kNone)
        list->pushback(lattice);
    else
        static_cast<NAutoArray<NSearchLattice>&>(*list)[position] = lattice;
}

bool Dictionary::makeGML() {
    if (!ready("makeGML"))
        return false;
    try {
        grammarList()->initReverseLookup();
    } catch (NString const& error) {
        std::fprintf(stderr, "Dictionary::makeGML() - %s\n", error.pointer());
        return false;
    }
    return true;
}

bool Dictionary::saveGML(const char* file) {
    // makeGML() runs first, so the reverse lookup is set up before the list is written; if that
    // fails, no write is attempted.
    if (file == nullptr || !makeGML())
        return false;
    try {
        grammarList()->write(NString(file));
    } catch (NString const& error) {
        std::fprintf(stderr, "Dictionary::saveGML() - %s\n", error.pointer());
        return false;
    }
    return true;
}

// The caller owns the returned array and must free it with delete[]. Text without tokens gives a
// non-null array with count 0; null is returned only when there is no symbol map.
IDX_TYPE* Dictionary::Phonemes2index(const char* text, int& count) {
    count = 0;
    if (m_pSymbols == nullptr) {
        std::fprintf(stderr, "Before Phoneme2index(), set phonomap first\r\n");
        return nullptr;
    }
    StringTokenizer tokens(text);
    count = tokens.count(kDelimiters);
    IDX_TYPE* indices = new IDX_TYPE[static_cast<size_t>(count)];
    int i = 0;
    for (char* token = tokens.next(kDelimiters); token != nullptr; token = tokens.next(kDelimiters))
        indices[i++] = m_pSymbols->Sym2Idx(token);
    return indices;
}

bool Dictionary::write(const char*) {
    return true;
}

void Dictionary::print() {}

// Null until init() has made a pattern. A later init() deletes that pattern, so callers should ask
// for the list again afterwards.
NGrammarArray* Dictionary::grammarList() const {
    return m_pPattern != nullptr ? m_pPattern->getSQPattern().get() : nullptr;
}
