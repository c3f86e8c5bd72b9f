// NStateNetwork: the state-network record. Every value is a 32-bit little-endian word: a
// 36-byte header (version, mixture, word and phone counts, the sizes of the word, pronunciation,
// phone and LM tables, the state-results flag), the scale, the node and arc counts, the start and
// end nodes, the node slots with the sentinel, the arcs, the tables and, in version 2, the result
// texts. The reader checks every count against the bytes that follow and every index against
// what it indexes before the network is used.
#include <cstring>
#include <vector>

#include "base/nerror.h"
#include "base/nfile.h"
#include "networks/nstatenetwork.h"

namespace {

const unsigned int kHeaderWords = 9;

// The little-endian word at the offset; the caller has checked that the bytes are there. Read
// through the buffer, since a load is mostly this.
inline unsigned int WordAt(NString const& bytes, unsigned int const& offset) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.pointer()) + offset;
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}

// Appends little-endian words to one buffer, written with one call.
class CRecordWriter {
public:
    void word(unsigned int const& value) {
        for (unsigned int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    void number(int const& value) { word(static_cast<unsigned int>(value)); }
    void real(float const& value) {
        unsigned int bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        word(bits);
    }
    template <class T>
    void table(NAutoArray<T> const& values) {
        for (unsigned int i = 0; i < values.size(); ++i)
            word(static_cast<unsigned int>(values[i]));
    }
    void flush(NFile& file) {
        if (!m_bytes.empty())
            file.write(NString(m_bytes.data(), static_cast<unsigned int>(m_bytes.size())));
        m_bytes.clear();
    }

private:
    std::vector<char> m_bytes;
};

// Reads the record's parts, refusing a part the file does not hold in full.
class CRecordReader {
public:
    explicit CRecordReader(NFile& file) : m_file(file) {}

    [[noreturn]] void refuse(char const* reason) const {
        Error::chuck("NStateNetwork::readFromFile() - Problem reading %s - %s", m_file.fileName().pointer(),
                     reason);
    }
    // `count` words of `what`, whose name ends the refusal of a short file.
    NString words(unsigned long long const& count, unsigned int const& wordsPerItem, char const* what) {
        const unsigned long long bytes = count * wordsPerItem * 4ULL;
        if (bytes > 0xFFFFFFFFULL)
            refuse(what);
        NString data;
        if (m_file.read(static_cast<unsigned int>(bytes), data) != bytes)
            refuse(what);
        return data;
    }
    unsigned int word(char const* what) { return WordAt(words(1, 1, what), 0); }

private:
    NFile& m_file;
};

template <class T>
void FillTable(NAutoArray<T>& table, NString const& data) {
    const unsigned int n = data.length() / 4;
    table.resize(n, n);
    for (unsigned int i = 0; i < n; ++i)
        table[i] = static_cast<T>(WordAt(data, 4 * i));
}

// Every entry is kNone or below the limit.
bool IndicesBelow(NAutoArray<unsigned int> const& table, unsigned int const& limit) {
    for (unsigned int i = 0; i < table.size(); ++i)
        if (table[i] != NStateNetwork::kNone && table[i] >= limit)
            return false;
    return true;
}

}  // namespace

void NStateNetwork::readFromFile(NFile& file, unsigned int const& numGmms, unsigned int const& numWords,
                                 unsigned int const& numPhones) {
    char const* name = file.fileName().pointer();
    const NString header = file.read(kHeaderWords * 4);
    unsigned int h[kHeaderWords] = {};
    if (header.length() == kHeaderWords * 4)
        for (unsigned int i = 0; i < kHeaderWords; ++i)
            h[i] = WordAt(header, 4 * i);
    const unsigned int version = h[0];
    if (version != 1 && version != 2)
        Error::chuck(
            "NStateNetwork::readFromFile() - Problem reading %s - Invalid version number %d (only 1 or 2 "
            "supported)",
            name, static_cast<int>(version));
    if (h[1] != numGmms)
        Error::chuck(
            "NStateNetwork::readFromFile() - Problem reading %s - GMM indices do not match acoustic models "
            "(%d != "
            "%d)",
            name, static_cast<int>(h[1]), static_cast<int>(numGmms));
    if (h[2] != numWords)
        Error::chuck(
            "NStateNetwork::readFromFile() - Problem reading %s - Word indices do not match dictionary (%d "
            "!= %d)",
            name, static_cast<int>(h[2]), static_cast<int>(numWords));
    if (h[3] != numPhones)
        Error::chuck(
            "NStateNetwork::readFromFile() - Problem reading %s - Phone indices do not match dictionary (%d "
            "!= "
            "%d)",
            name, static_cast<int>(h[3]), static_cast<int>(numPhones));
    m_bStateResults = h[8] != 0;
    CRecordReader reader(file);
    const unsigned int scaleBits = reader.word("the record ends before its scale");
    float fileScale = 0.0f;
    std::memcpy(&fileScale, &scaleBits, sizeof fileScale);
    checkScale();
    if (fileScale != m_fScale)
        Error::chuck(
            "NStateNetwork::readFromFile() - Problem reading %s - Fixed-point scalings do not match (%f != "
            "%f)",
            name, static_cast<double>(fileScale), static_cast<double>(m_fScale));
    const NString counts = reader.words(4, 1, "the record ends before its node and arc counts");
    const unsigned int nodeCount = WordAt(counts, 0);
    const unsigned int arcCount = WordAt(counts, 4);
    const unsigned int start = WordAt(counts, 8);
    const unsigned int end = WordAt(counts, 12);
    // The end and start nodes at least, and the sentinel slot must fit the node array.
    if (nodeCount < 2 || nodeCount == 0xFFFFFFFFu)
        reader.refuse("the node count is out of range");
    if (start >= nodeCount || end >= nodeCount)
        reader.refuse("the start or end node is not a node of the network");
    const NString nodeData = reader.words(nodeCount + 1ULL, 3, "the record ends inside the nodes");
    const NString arcData = reader.words(arcCount, 2, "the record ends inside the arcs");
    NAutoArray<Node> nodes;
    nodes.resize(nodeCount + 1, nodeCount + 1);
    for (unsigned int n = 0; n <= nodeCount; ++n) {
        Node& slot = nodes[n];
        slot.firstArc = WordAt(nodeData, 12 * n);
        slot.content.gmm = WordAt(nodeData, 12 * n + 4);
        slot.content.resultId = WordAt(nodeData, 12 * n + 8);
        if (n == 0 ? slot.firstArc != 0 : slot.firstArc < nodes[n - 1].firstArc)
            reader.refuse("the arc runs of the nodes are out of order");
        // Only the emitting states are scored, so only they must name a mixture.
        if (n >= 2 && n < nodeCount && slot.content.gmm >= numGmms)
            reader.refuse("a state names a mixture the acoustic models do not have");
        if (n < nodeCount && slot.content.resultId != kNone && m_bStateResults &&
            slot.content.resultId >= nodeCount)
            reader.refuse("a state result is not a node of the network");
    }
    if (nodes[nodeCount].firstArc != arcCount)
        reader.refuse("the arc runs do not end at the arc count");
    NAutoArray<Arc> arcs;
    arcs.resize(arcCount, arcCount);
    for (unsigned int a = 0; a < arcCount; ++a) {
        arcs[a].to = WordAt(arcData, 8 * a);
        arcs[a].content = static_cast<int>(WordAt(arcData, 8 * a + 4));
        if (arcs[a].to >= nodeCount)
            reader.refuse("an arc leads to a node outside the network");
    }
    NAutoArray<unsigned int> wordIds, pronIds, phoneIds;
    FillTable(wordIds, reader.words(h[4], 1, "the record ends inside the word results"));
    FillTable(pronIds, reader.words(h[5], 1, "the record ends inside the pronunciation results"));
    FillTable(phoneIds, reader.words(h[6], 1, "the record ends inside the phone results"));
    if (!IndicesBelow(wordIds, numWords))
        reader.refuse("a word result is not a word of the dictionary");
    if (!IndicesBelow(phoneIds, numPhones))
        reader.refuse("a phone result is not a phone of the phone set");
    NStringBlock strings = m_resultStrings;
    if (version == 2) {
        strings.read(file);
        for (unsigned int i = 0; i < strings.size(); ++i)
            strings[i];
    }
    // One LM score per arc, or none kept.
    if (h[7] != 0 && h[7] != arcCount)
        reader.refuse("the LM scores do not match the arcs");
    NAutoArray<int> lmScores;
    FillTable(lmScores, reader.words(h[7], 1, "the record ends inside the LM scores"));
    if (!m_bStateResults) {
        unsigned int results = wordIds.size();
        for (unsigned int size : {pronIds.size(), phoneIds.size(), strings.size()})
            results = size > results ? size : results;
        // A marker may name the one result beyond the tables that marks a convergent point.
        for (unsigned int n = 0; n < nodeCount; ++n)
            if (nodes[n].content.resultId != kNone && nodes[n].content.resultId > results)
                reader.refuse("a result marker names no result of the network");
    }
    m_nodes = nodes;
    m_arcs = arcs;
    m_nStartNode = start;
    m_nEndNode = end;
    m_wordIds = wordIds;
    m_pronIds = pronIds;
    m_phoneIds = phoneIds;
    m_resultStrings = strings;
    m_lmScores = lmScores;
}

void NStateNetwork::writeToFile(NFile& file, unsigned int const& numGmms, unsigned int const& numWords,
                                unsigned int const& numPhones, unsigned int const& version) const {
    if (version != 1 && version != 2)
        Error::chuck("NStateNetwork::writeToFile() - version must be 1 or 2, not %d",
                     static_cast<int>(version));
    checkScale();
    CRecordWriter out;
    for (unsigned int value : {version, numGmms, numWords, numPhones, m_wordIds.size(), m_pronIds.size(),
                               m_phoneIds.size(), m_lmScores.size(), m_bStateResults ? 1u : 0u})
        out.word(value);
    out.real(m_fScale);
    for (unsigned int value : {numNodes(), numArcs(), startNode(), endNode()})
        out.word(value);
    for (unsigned int n = 0; n <= numNodes(); ++n) {
        out.word(node(n).firstArc);
        out.word(node(n).content.gmm);
        out.word(node(n).content.resultId);
    }
    for (unsigned int a = 0; a < numArcs(); ++a) {
        out.word(arc(a).to);
        out.number(arc(a).content);
    }
    out.table(m_wordIds);
    out.table(m_pronIds);
    out.table(m_phoneIds);
    out.flush(file);
    if (version == 2)
        m_resultStrings.write(file);
    out.table(m_lmScores);
    out.flush(file);
}
