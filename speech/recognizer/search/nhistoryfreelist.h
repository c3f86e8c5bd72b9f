#pragma once
// The history records of one recognition in a free-list array addressed by index: a record's link
// word holds the index of the record before it on its path, so growing the array never breaks a
// path. NHistoryFreeListTemp stores one record kind; NHistoryFreeList owns the list of the kind
// the search was configured for.
#include <memory>

#include "base/nfreelistarray.h"
#include "search/nhistoryrecord.h"
#include "search/nindexlimit.h"

class NHistoryFreeListBase {
public:
    virtual ~NHistoryFreeListBase() {}
    virtual unsigned int insert(unsigned int const& link, unsigned int const& state,
                                unsigned int const& frame, int const& score) = 0;
    virtual NHistoryRecord operator[](unsigned int const& index) const = 0;
    virtual void reset() = 0;
    virtual void resize(unsigned int const& slots) = 0;
    // Frees the record without looking whether it is in use.
    virtual void remove(unsigned int const& index) = 0;
    virtual void removeIfUsed(unsigned int const& index) = 0;
    virtual void setlink(unsigned int const& index, unsigned int const& link) = 0;
    virtual unsigned int size() const = 0;
    virtual unsigned int entries() const = 0;
    // The link word: the low 31 bits link, bit 31 marks a free slot.
    virtual unsigned int link(unsigned int const& index) const = 0;
    // Indices handed out stay at or below this; an insert that finds none left throws.
    virtual void limitIndices(unsigned int const& limit) = 0;
};

template <class R>
class NHistoryFreeListTemp : public NHistoryFreeListBase {
public:
    NHistoryFreeListTemp() : m_array(0, 0, 2.0f), m_nLimit(NFreeListArray<R>::kLinkMask) {}

    unsigned int insert(unsigned int const& link, unsigned int const& state, unsigned int const& frame,
                        int const& score) override {
        NReserveBelowLimit(m_array, m_nLimit, "NHistoryFreeList::insert()");
        const unsigned int i = m_array.allocate(link);
        m_array[i].set(state, frame, score);
        return i;
    }
    NHistoryRecord operator[](unsigned int const& index) const override { return m_array[index].full(); }
    void reset() override { m_array.reset(); }
    void resize(unsigned int const& slots) override { m_array.resize(slots); }
    void remove(unsigned int const& index) override { m_array.release(index); }
    void removeIfUsed(unsigned int const& index) override {
        if ((m_array.link(index) & NFreeListArray<R>::kFreeMark) == 0)
            m_array.release(index);
    }
    void setlink(unsigned int const& index, unsigned int const& link) override {
        m_array.setlink(index, link);
    }
    unsigned int size() const override { return m_array.size(); }
    unsigned int entries() const override { return m_array.entries(); }
    unsigned int link(unsigned int const& index) const override { return m_array.link(index); }
    void limitIndices(unsigned int const& limit) override { m_nLimit = limit; }

private:
    NFreeListArray<R> m_array;
    unsigned int m_nLimit;
};

class NHistoryFreeList {
public:
    // A state-only list.
    NHistoryFreeList();
    // The kind that keeps frames, scores, both or neither.
    NHistoryFreeList(bool const& frames, bool const& scores);
    NHistoryFreeList(NHistoryFreeList const&) = delete;
    NHistoryFreeList& operator=(NHistoryFreeList const&) = delete;

    // Replaces the list by an empty one of the other kind.
    void remake(bool const& frames, bool const& scores);

    NHistoryFreeListBase& operator*() const { return *m_pList; }
    NHistoryFreeListBase* operator->() const { return m_pList.get(); }
    NHistoryRecord operator[](unsigned int const& index) const { return (*m_pList)[index]; }

private:
    std::unique_ptr<NHistoryFreeListBase> m_pList;
};
