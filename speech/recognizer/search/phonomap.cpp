/*
 * Loads a text table of log scores and answers queries on it by symbol index. read takes its
 * tokens through MapReader in a fixed order: both counts, the reference names, one named row per
 * recognised symbol, the unnamed deletion row, the priors and the total. Only a complete read sets
 * m_bLoaded; row and column test that flag and turn indices into table positions, so the score
 * queries rely on them for bounds. When the reference side has no "~", computeExpectedScores
 * prepares the answers of ExptRefPairScore.
 */
#include "search/phonomap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "search/filetokenizer.h"

namespace {

// A side holds at most 126 named symbols: its deletion symbol takes the next index, and 127
// means "no such symbol".
constexpr long kMostSymbols = 126;

// Tokens of the map file, with the carriage return of a CR LF line end taken off.
class MapReader {
public:
    explicit MapReader(FileTokenizer& tokens) : m_tokens(tokens) {}

    bool text(std::string& out) {
        const char* pToken = m_tokens.next();
        if (pToken == nullptr)
            return false;
        out = pToken;
        while (!out.empty() && out.back() == '\r')
            out.pop_back();
        return true;
    }

    bool number(float& out, std::string& token) {
        if (!text(token))
            return false;
        char* pEnd = nullptr;
        out = std::strtof(token.c_str(), &pEnd);
        // An empty token leaves pEnd on the terminator, so it needs its own test; trailing
        // characters, as in 1.5x, fail the second one.
        if (token.empty() || *pEnd != '\0') {
            std::printf("[Error] %s isn't a number\n", token.c_str());
            return false;
        }
        return true;
    }

    bool number(float& out) {
        std::string token;
        return number(out, token);
    }

    bool count(short& out) {
        std::string token;
        if (!text(token))
            return false;
        char* pEnd = nullptr;
        const long nValue = std::strtol(token.c_str(), &pEnd, 10);
        // The range is tested on the long, before the cast to short; strtol clamps an overflowing
        // token to a limit of long, which fails here too.
        if (token.empty() || *pEnd != '\0' || nValue < 0 || nValue > kMostSymbols) {
            std::printf("[Error] %s isn't a symbol count from 0 to %ld\n", token.c_str(), kMostSymbols);
            return false;
        }
        out = static_cast<short>(nValue);
        return true;
    }

private:
    FileTokenizer& m_tokens;
};

}  // namespace

bool PhonoMap::read(const char* file) {
    // Dropping the flag first makes a failed read leave the map answering kWorstScore, even after
    // an earlier successful one.
    m_bLoaded = false;
    m_wildcard = -1;
    m_expected.clear();
    m_Dist.clear();
    FileTokenizer tokens;
    if (!tokens.open(file, "#"))
        return false;
    MapReader reader(tokens);
    if (!reader.count(m_nRefSym))
        return false;
    m_refSymbols.clear();
    if (!reader.count(m_nRecSym))
        return false;
    m_recSymbols.clear();
    const int nColumns = m_nRefSym + 1;
    // The extra row and column hold the deletion scores: 2 and 2 symbols give 9 cells, with row 1,
    // column 2 at 1 * 3 + 2 = 5.
    m_table.assign(static_cast<size_t>(m_nRecSym + 1) * nColumns, 0.0f);

    std::string name;
    for (short i = 0; i < m_nRefSym; ++i) {
        if (!reader.text(name))
            return false;
        m_refSymbols.InsertSym(name.c_str(), static_cast<IDX_TYPE>(i));
    }
    m_refSymbols.InsertSym("_", static_cast<IDX_TYPE>(m_nRefSym));
    for (short r = 0; r < m_nRecSym; ++r) {
        if (!reader.text(name))
            return false;
        m_recSymbols.InsertSym(name.c_str(), static_cast<IDX_TYPE>(r));
        for (int c = 0; c < nColumns; ++c)
            if (!reader.number(m_table[static_cast<size_t>(r) * nColumns + c]))
                return false;
    }
    m_recSymbols.InsertSym("_", static_cast<IDX_TYPE>(m_nRecSym));

    std::string token;
    // No name precedes the deletion row. token ends up with the text of its last cell, DEL/DEL,
    // which the warning quotes.
    for (int c = 0; c < nColumns; ++c)
        if (!reader.number(m_table[static_cast<size_t>(m_nRecSym) * nColumns + c], token))
            return false;
    if (std::fabs(cell(m_nRecSym, m_nRefSym)) > 0.00001f)
        std::printf("Warning: Invalid DEL/DEL value. Must be zero. Is %s\n", token.c_str());
    m_Dist.assign(nColumns, 0.0f);
    for (int c = 0; c < nColumns; ++c)
        if (!reader.number(m_Dist[c]))
            return false;
    float fTotal = 0.0f;
    if (!reader.number(fTotal))
        return false;
    tokens.close();
    m_logTotal = std::log(fTotal);
    // The prior is a log-probability: a deletion prior of -2.0 gives log(1 - 0.135), about -0.145.
    m_logNonDeletion = std::log(1.0f - std::exp(m_Dist[m_refSymbols.Sym2Idx("_")]));
    m_bLoaded = true;

    m_wildcard = m_refSymbols.Sym2Idx("~");
    if (m_wildcard != kNoSymbol)
        return true;
    std::fprintf(stderr, "This phonomap hasn't '~' symbol\n");
    computeExpectedScores();
    return true;
}

// A row's expected score is the mean of its cells, deletion column included, weighted by exp(prior
// + cell). The total and non-deletion terms are the same in every column, so they cancel in the
// quotient unless a weight overflows or underflows.
void PhonoMap::computeExpectedScores() {
    const int nColumns = m_nRefSym + 1;
    m_expected.assign(m_nRecSym + 1, kWorstScore);
    for (int r = 0; r <= m_nRecSym; ++r) {
        double dWeights = 0.0;
        double dWeighted = 0.0;
        for (int c = 0; c < nColumns; ++c) {
            const float fWeight = std::exp(m_logTotal + m_Dist[c] + cell(r, c) - m_logNonDeletion);
            dWeights += fWeight;
            dWeighted += static_cast<double>(cell(r, c)) * fWeight;
        }
        // Weights that all vanish leave the row at the worst score rather than 0 / 0.
        if (dWeights > 0.0 && std::isfinite(dWeights))
            m_expected[r] = static_cast<float>(dWeighted / dWeights);
    }
}

// -1 means deletion on the way in but "outside the table" on the way out. The deletion row also
// answers to its own index, m_nRecSym.
int PhonoMap::row(IDX_TYPE rec) const {
    if (!m_bLoaded || rec < -1 || rec > m_nRecSym)
        return -1;
    return rec == -1 ? m_nRecSym : rec;
}

int PhonoMap::column(IDX_TYPE ref) const {
    if (!m_bLoaded || ref < -1 || ref > m_nRefSym)
        return -1;
    return ref == -1 ? m_nRefSym : ref;
}

float PhonoMap::GetPr(IDX_TYPE rec, IDX_TYPE ref) const {
    const int r = row(rec);
    const int c = column(ref);
    return r < 0 || c < 0 ? kWorstScore : cell(r, c);
}

void PhonoMap::GetPrBoth(IDX_TYPE rec, IDX_TYPE a, IDX_TYPE b, float* out) const {
    out[0] = GetPr(rec, a);
    out[1] = GetPr(rec, b);
}

// A prior of -1.5, a total of 1000 and a deletion prior of -2.0 give -(-1.5 + 6.908 + 0.145),
// about -5.553.
float PhonoMap::GetZeroCountPr(IDX_TYPE ref) const {
    const int c = column(ref);
    return c < 0 ? kWorstScore : -(m_Dist[c] + m_logTotal - m_logNonDeletion);
}

float PhonoMap::BestRefPairScore(IDX_TYPE rec) const {
    const int r = row(rec);
    float fBest = kWorstScore;
    if (r < 0)
        return fBest;
    // With no named reference symbols the loop doesn't run and the result stays kWorstScore.
    for (int c = 0; c < m_nRefSym; ++c)
        if (cell(r, c) > fBest)
            fBest = cell(r, c);
    return fBest;
}

float PhonoMap::ExptRefPairScore(IDX_TYPE rec) {
    const int r = row(rec);
    if (r < 0)
        return kWorstScore;
    // A "~" added through getRefSymbolMap after the read is found here, but an index beyond the
    // table still gives kWorstScore.
    if (m_wildcard == kNoSymbol)
        m_wildcard = m_refSymbols.Sym2Idx("~");
    if (m_wildcard != kNoSymbol)
        return column(m_wildcard) < 0 ? kWorstScore : cell(r, column(m_wildcard));
    return static_cast<size_t>(r) < m_expected.size() ? m_expected[r] : kWorstScore;
}

// The caller must test the result: an unknown symbol prints a message and still returns kNoSymbol,
// which GetPr answers with kWorstScore.
IDX_TYPE PhonoMap::RecSym2Index(const char* symbol) const {
    const IDX_TYPE index = m_recSymbols.Sym2Idx(symbol);
    if (index == kNoSymbol)
        std::printf("[Error] %s isn't recognized symbol\n", symbol == nullptr ? "(null)" : symbol);
    return index;
}

IDX_TYPE PhonoMap::RefSym2Index(const char* symbol) const {
    const IDX_TYPE index = m_refSymbols.Sym2Idx(symbol);
    if (index == kNoSymbol)
        std::printf("[Error] %s isn't reference symbol\n", symbol == nullptr ? "(null)" : symbol);
    return index;
}
