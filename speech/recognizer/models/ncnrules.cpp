/*
 * Maps a phone and its neighbours to an HMM index through four tables, keyed by triphone, left
 * biphone, right biphone and single phone. The phone set and HMM set must be in place before
 * read(), which turns each line of a rules file into one add call. Each table is sized from the
 * phone count when first needed, with its entries marked missing. Once all lines are in,
 * fillMissingContexts() copies less specific entries into the gaps. Lookups then go through
 * hmmIndex(), which picks one table and throws if its entry is still missing.
 */
#include "models/ncnrules.h"

#include "base/nerror.h"
#include "models/nfieldlines.h"

namespace {

// Used in two ways: as the limit on pieces given to split(), and as the contains() result that
// means the mark was not found.
constexpr unsigned int kNoLimit = 4294967295u;

// A table of n entries, every one missing.
NArray<unsigned int> MissingRow(unsigned int const& n) {
    NArray<unsigned int> row(n);
    for (unsigned int i = 0; i < n; ++i)
        row[i] = NContextRules::kMissing;
    return row;
}

// Indexed by the two phones in the order they are spoken: left then centre, or centre then right.
NArray<NArray<unsigned int>> MissingTable(unsigned int const& n) {
    NArray<NArray<unsigned int>> table(n);
    for (unsigned int i = 0; i < n; ++i)
        table[i] = MissingRow(n);
    return table;
}

}  // namespace

// The null set pointers make read() throw until both sets are supplied.
NContextRules::NContextRules()
    : m_defaultExpansion(TRIPHONE),
      m_hasTriphones(false),
      m_hasLeftBiphones(false),
      m_hasRightBiphones(false),
      m_hasMonophones(false),
      m_pPhoneSet(nullptr),
      m_pHmmSet(nullptr) {}

// Used while building error messages, where the phone may be the very thing that is out of range,
// so such a phone is given by number instead of being looked up.
NString NContextRules::phoneName(unsigned short const& phone) const {
    if (inRange(phone))
        return (*m_pPhoneSet)[static_cast<unsigned int>(phone)];
    return NString(static_cast<unsigned int>(phone));
}

// Throws at the first phone outside the set. The add methods call it before they size or index a
// table, so a refused rule changes nothing.
void NContextRules::checkPhones(char const* method, unsigned short const* phones,
                                unsigned int const& n) const {
    for (unsigned int i = 0; i < n; ++i)
        if (!inRange(phones[i]))
            Error::chuck("NContextRules::%s() - phone %u is not in the phone set of %u phones", method,
                         static_cast<unsigned int>(phones[i]), numPhones());
}

// Does nothing once the table exists, so entries already added survive later calls from
// addLeftBiphone() and fillMissingContexts().
void NContextRules::createLeftBiphones() {
    if (!m_hasLeftBiphones) {
        m_leftBiphones = MissingTable(numPhones());
        m_hasLeftBiphones = true;
    }
}

void NContextRules::createRightBiphones() {
    if (!m_hasRightBiphones) {
        m_rightBiphones = MissingTable(numPhones());
        m_hasRightBiphones = true;
    }
}

// The first call allocates the full cube of entries: 40 phones need 40 * 40 * 40 = 64000. Adding
// the same triphone again replaces its HMM.
void NContextRules::addTriphone(unsigned short const& left, unsigned short const& centre,
                                unsigned short const& right, unsigned int const& hmm) {
    const unsigned short phones[] = {left, centre, right};
    checkPhones("addTriphone", phones, 3);
    if (!m_hasTriphones) {
        m_triphones.resize(numPhones());
        for (unsigned int l = 0; l < numPhones(); ++l)
            m_triphones[l] = MissingTable(numPhones());
        m_hasTriphones = true;
    }
    m_triphones[left][centre][right] = hmm;
}

void NContextRules::addLeftBiphone(unsigned short const& left, unsigned short const& centre,
                                   unsigned int const& hmm) {
    const unsigned short phones[] = {left, centre};
    checkPhones("addLeftBiphone", phones, 2);
    createLeftBiphones();
    m_leftBiphones[left][centre] = hmm;
}

// The centre comes first here, while addLeftBiphone() takes it second. Swapping the two would pass
// the range check and fill the wrong entry.
void NContextRules::addRightBiphone(unsigned short const& centre, unsigned short const& right,
                                    unsigned int const& hmm) {
    const unsigned short phones[] = {centre, right};
    checkPhones("addRightBiphone", phones, 2);
    createRightBiphones();
    m_rightBiphones[centre][right] = hmm;
}

void NContextRules::addMonophone(unsigned short const& centre, unsigned int const& hmm) {
    // The single phone is passed as an array of one.
    checkPhones("addMonophone", &centre, 1);
    if (!m_hasMonophones) {
        m_monophones = MissingRow(numPhones());
        m_hasMonophones = true;
    }
    m_monophones[centre] = hmm;
}

// Expects two fields on a line, a phone in context and an HMM name. Rules are added to those
// already held. If a line throws, the rules before it stay in the tables and the gaps are not
// filled.
void NContextRules::read(NString const& fileName) {
    NFieldLines lines(fileName);
    if (m_pPhoneSet == nullptr)
        Error::chuck("NContextRules::read() - phoneset not set");
    if (m_pHmmSet == nullptr)
        Error::chuck("NContextRules::read() - hmm list not set");
    NArray<NString> fields;
    while (lines.next(fields)) {
        const int nLine = lines.line();
        if (fields.size() != 2)
            Error::chuck("NContextRules::read() - not two fields in %s line %d", fileName.pointer(), nLine);
        NArray<NString> pieces;
        // Splitting at either mark keeps the spoken order: "a-b+c" gives a, b, c and "b+c" gives
        // b, c.
        fields[0].split(pieces, NString("+-"), kNoLimit);
        const unsigned int hmm = (*m_pHmmSet)(fields[1]);
        if (hmm == NPhoneHMMArray::kNoHMM)
            Error::chuck("NContextRules::read() - %s is not a valid hmm reference, in %s line %d",
                         fields[1].pointer(), fileName.pointer(), nLine);
        NArray<unsigned short> phones(pieces.size());
        // Phones are kept in 16 bits. The add methods check the result against the phone set
        // before using it as an index.
        for (unsigned int i = 0; i < pieces.size(); ++i)
            phones[i] = static_cast<unsigned short>((*m_pPhoneSet)[pieces[i]] & 0xFFFF);
        // Two pieces alone do not tell which one is the centre. The mark does: in "a-b" it is the
        // second, in "b+c" the first.
        const bool leftMark = fields[0].contains(NString("-")) != kNoLimit;
        const bool rightMark = fields[0].contains(NString("+")) != kNoLimit;
        if (pieces.size() == 3)
            addTriphone(phones[0], phones[1], phones[2], hmm);
        else if (pieces.size() == 1)
            addMonophone(phones[0], hmm);
        else if (pieces.size() == 2 && leftMark)
            addLeftBiphone(phones[0], phones[1], hmm);
        else if (pieces.size() == 2 && rightMark)
            addRightBiphone(phones[0], phones[1], hmm);
        else
            Error::chuck("NContextRules::read() - cannot parse context-specific phone from %s, in %s line %d",
                         fields[0].pointer(), fileName.pointer(), nLine);
    }
    // Must wait for the last line: filling earlier would let a fallback stand where a biphone or
    // monophone rule further down should have supplied the entry.
    fillMissingContexts();
}

// Only missing entries are written, so explicit rules win. Suppose the sole rules are some other
// triphone, monophone b = 7 and right biphone b+c = 9. Left biphone a-b becomes 7 first, and
// triphone a-b+c then takes 7 from it. The right biphone supplies a triphone only where the centre
// has neither a left biphone nor a monophone.
void NContextRules::fillMissingContexts() {
    const unsigned int n = numPhones();
    // The triphone loop below reads both biphone tables without testing their flags, so they must
    // exist even if no rule named a biphone.
    if (m_hasTriphones) {
        createLeftBiphones();
        createRightBiphones();
    }
    // Without monophones the condition fails at once, before the unsized monophone table is
    // touched.
    for (unsigned int c = 0; c < n && m_hasMonophones; ++c)
        for (unsigned int other = 0; other < n; ++other) {
            if (m_hasLeftBiphones && m_leftBiphones[other][c] == kMissing)
                m_leftBiphones[other][c] = m_monophones[c];
            if (m_hasRightBiphones && m_rightBiphones[c][other] == kMissing)
                m_rightBiphones[c][other] = m_monophones[c];
        }
    if (!m_hasTriphones)
        return;
    for (unsigned int l = 0; l < n; ++l)
        for (unsigned int c = 0; c < n; ++c)
            for (unsigned int r = 0; r < n; ++r) {
                unsigned int& entry = m_triphones[l][c][r];
                if (entry != kMissing)
                    continue;
                // The right biphone may be missing too. The entry then stays kMissing and
                // triphoneIndex() throws when it is asked for.
                if (m_leftBiphones[l][c] != kMissing)
                    entry = m_leftBiphones[l][c];
                else
                    entry = m_rightBiphones[c][r];
            }
}

// The flag and the ranges are tested before the table is indexed, and the order of the || operands
// matters for that. The result refers into the table itself, so it must not be kept across a
// change to the rules.
unsigned int const& NContextRules::triphoneIndex(unsigned short const& left, unsigned short const& centre,
                                                 unsigned short const& right) const {
    if (!m_hasTriphones || !inRange(left) || !inRange(centre) || !inRange(right) ||
        m_triphones[left][centre][right] == kMissing)
        Error::chuck("NContextRules::triphoneIndex() - could not find triphone for (%s) %s (%s)",
                     phoneName(left).pointer(), phoneName(centre).pointer(), phoneName(right).pointer());
    return m_triphones[left][centre][right];
}

// Makes no attempt at the monophone here: any fallback was already copied in by
// fillMissingContexts().
unsigned int const& NContextRules::leftBiphoneIndex(unsigned short const& left,
                                                    unsigned short const& centre) const {
    if (!m_hasLeftBiphones || !inRange(left) || !inRange(centre) || m_leftBiphones[left][centre] == kMissing)
        Error::chuck("NContextRules::leftBiphoneIndex() - could not find left biphone for (%s) %s",
                     phoneName(left).pointer(), phoneName(centre).pointer());
    return m_leftBiphones[left][centre];
}

unsigned int const& NContextRules::rightBiphoneIndex(unsigned short const& centre,
                                                     unsigned short const& right) const {
    if (!m_hasRightBiphones || !inRange(centre) || !inRange(right) ||
        m_rightBiphones[centre][right] == kMissing)
        Error::chuck("NContextRules::rightBiphoneIndex() - could not find right biphone for %s (%s)",
                     phoneName(centre).pointer(), phoneName(right).pointer());
    return m_rightBiphones[centre][right];
}

// Nothing fills gaps in this table, so a centre without a monophone rule of its own throws.
unsigned int const& NContextRules::monophoneIndex(unsigned short const& centre) const {
    if (!m_hasMonophones || !inRange(centre) || m_monophones[centre] == kMissing)
        Error::chuck("NContextRules::monophoneIndex() - could not find monophone for %s",
                     phoneName(centre).pointer());
    return m_monophones[centre];
}

// The contexts are taken by value because the expansion mode may blank them. Under RIGHTBIPHONE,
// (a, b, c) loses its left context and goes to rightBiphoneIndex(b, c); under MONOPHONE both go
// and only b counts. A caller can also pass kNoContext itself, which selects a smaller table even
// under TRIPHONE.
unsigned int const& NContextRules::hmmIndex(unsigned short left, unsigned short centre,
                                            unsigned short right) const {
    if (m_defaultExpansion == MONOPHONE || m_defaultExpansion == RIGHTBIPHONE)
        left = kNoContext;
    if (m_defaultExpansion == MONOPHONE || m_defaultExpansion == LEFTBIPHONE)
        right = kNoContext;
    if (left != kNoContext && right != kNoContext)
        return triphoneIndex(left, centre, right);
    if (left != kNoContext)
        return leftBiphoneIndex(left, centre);
    if (right != kNoContext)
        return rightBiphoneIndex(centre, right);
    return monophoneIndex(centre);
}
