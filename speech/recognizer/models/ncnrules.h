#pragma once
// NContextRules: which phone HMM models a phone in its left and right context. Read from a rules
// file of triphones, biphones and monophones; missing combinations are filled from coarser ones
// at load time, so that a look-up under the set's default expansion needs no back-off.
#include "base/narray.h"
#include "base/nstring.h"
#include "base/ntokenmap.h"
#include "models/nphonhmm.h"

enum NExpansionType { MONOPHONE = 0, LEFTBIPHONE = 1, RIGHTBIPHONE = 2, TRIPHONE = 3 };

class NContextRules {
public:
    static constexpr unsigned short kNoContext = 0xFFFF;
    static constexpr unsigned int kMissing = 0xFFFFFFFF;

    NContextRules();
    virtual ~NContextRules() {}

    void setPhoneSet(NTokenMap const* phones) { m_pPhoneSet = phones; }
    void setPhoneHMMSet(NPhoneHMMArray const* hmms) { m_pHmmSet = hmms; }
    void setDefaultExpansion(NExpansionType const& type) { m_defaultExpansion = type; }
    NExpansionType defaultExpansion() const { return m_defaultExpansion; }

    // Adds the file's rules, then fills the missing contexts; a failure keeps what was added.
    void read(NString const& fileName);
    void addTriphone(unsigned short const& left, unsigned short const& centre, unsigned short const& right,
                     unsigned int const& hmm);
    void addLeftBiphone(unsigned short const& left, unsigned short const& centre, unsigned int const& hmm);
    void addRightBiphone(unsigned short const& centre, unsigned short const& right, unsigned int const& hmm);
    void addMonophone(unsigned short const& centre, unsigned int const& hmm);
    void fillMissingContexts();

    unsigned int const& triphoneIndex(unsigned short const& left, unsigned short const& centre,
                                      unsigned short const& right) const;
    unsigned int const& leftBiphoneIndex(unsigned short const& left, unsigned short const& centre) const;
    unsigned int const& rightBiphoneIndex(unsigned short const& centre, unsigned short const& right) const;
    unsigned int const& monophoneIndex(unsigned short const& centre) const;
    // kNoContext on a side means no context there.
    unsigned int const& hmmIndex(unsigned short left, unsigned short centre, unsigned short right) const;

private:
    unsigned int numPhones() const { return m_pPhoneSet == nullptr ? 0 : m_pPhoneSet->size(); }
    // The phone's name, or its number when the phone set has no such phone.
    NString phoneName(unsigned short const& phone) const;
    bool inRange(unsigned short const& phone) const { return phone < numPhones(); }
    void createLeftBiphones();
    void createRightBiphones();
    // Refuses an entry for a phone outside the phone set.
    void checkPhones(char const* method, unsigned short const* phones, unsigned int const& n) const;

    NExpansionType m_defaultExpansion;
    NArray<NArray<NArray<unsigned int>>> m_triphones;
    NArray<NArray<unsigned int>> m_leftBiphones;
    NArray<NArray<unsigned int>> m_rightBiphones;
    NArray<unsigned int> m_monophones;
    bool m_hasTriphones;
    bool m_hasLeftBiphones;
    bool m_hasRightBiphones;
    bool m_hasMonophones;
    NTokenMap const* m_pPhoneSet;
    NPhoneHMMArray const* m_pHmmSet;
};
