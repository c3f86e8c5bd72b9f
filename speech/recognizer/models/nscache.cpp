/*
 * Caches mixture scores per frame so that several caches over the same models compute each one
 * once where possible. A process-wide index maps fixed-point frames to rows, and up to two model
 * sets each own a store with one score per row and mixture. setModels() picks the store,
 * setFrame() finds or assigns the row, and score() reads or fills its entry. When no valid shared
 * row is available, the cache falls back to scores of its own for the current frame. The index has
 * no locking, so its users must not run concurrently.
 */
#include "models/nscache.h"

#include <deque>
#include <map>
#include <new>
#include <vector>

#include "base/nerror.h"

namespace {

// One store: a block of rows × mixtures scores, 0 meaning not computed yet.
struct CStore {
    NDistribution const* registered = nullptr;
    // Width of a row in scores; 0 while the store has no block.
    unsigned int nStates = 0;
    std::vector<int> scores;
};

struct CFrameIndex {
    unsigned int maxFrames = 1200;
    // Makes the next setFrame() forget all remembered frames before it looks for a row.
    bool forceReset = true;
    std::map<unsigned int, unsigned int> rowOfHash;
    // Hashes in the order their rows were assigned, oldest first. It holds the same hashes as
    // rowOfHash.
    std::deque<unsigned int> order;
    // The fixed-point frame each row holds: a hash alone may be shared by two frames.
    std::vector<std::vector<short>> rowFrames;
    // Counts the frames each row has held, so that a cache holding a row that has since gone to
    // another frame stops writing into it.
    std::vector<unsigned long long> rowGenerations;
    // Both stores use the same row numbers, so one frame has its scores at the same row in each.
    CStore stores[2];
};

CFrameIndex& Index() {
    static CFrameIndex s_index;
    return s_index;
}

void FreeStorage(CFrameIndex& index) {
    for (CStore& store : index.stores) {
        // Swapping with an empty vector gives the memory back, which clear() would not be sure to
        // do.
        std::vector<int>().swap(store.scores);
        store.nStates = 0;
    }
}

void Forget(CFrameIndex& index) {
    index.rowOfHash.clear();
    index.order.clear();
    std::vector<std::vector<short>>().swap(index.rowFrames);
    std::vector<unsigned long long>().swap(index.rowGenerations);
}

unsigned int FrameHash(NArray<short> const& frame) {
    if (frame.size() == 0)
        return 0;
    unsigned int h = static_cast<unsigned int>(static_cast<int>(frame[0]));
    for (unsigned int i = 1; i < frame.size(); ++i) {
        const unsigned int v = static_cast<unsigned int>(static_cast<int>(frame[i]));
        // Each value is mixed with the hash so far, so order counts. For the frame {1, 2}, h
        // starts at 1, the added term is 2 + 0x9E3779B9 + 64 + 0 = 0x9E3779FB, and the result is
        // 0x9E3779FA.
        h ^= v + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}

bool SameFrame(std::vector<short> const& stored, NArray<short> const& frame) {
    if (stored.size() != frame.size())
        return false;
    for (unsigned int i = 0; i < frame.size(); ++i)
        if (stored[i] != frame[i])
            return false;
    return true;
}

void ClearRow(CFrameIndex& index, unsigned int const& row) {
    // Raised before the scores are wiped, so a cache that still holds this row for its earlier
    // frame finds a different number and turns to its own scores.
    ++index.rowGenerations[row];
    for (CStore& store : index.stores)
        if (store.registered != nullptr && !store.scores.empty())
            std::fill_n(store.scores.begin() + static_cast<long>(row) * store.nStates, store.nStates, 0);
}

// The row of the frame, assigned afresh (and cleared) when the frame is not remembered.
unsigned int RowOf(CFrameIndex& index, NArray<short> const& frame) {
    const unsigned int h = FrameHash(frame);
    auto found = index.rowOfHash.find(h);
    if (found != index.rowOfHash.end()) {
        const unsigned int row = found->second;
        if (SameFrame(index.rowFrames[row], frame))
            return row;
        // Another frame with the same hash: it takes the row over, its scores are not this one's.
        index.rowFrames[row].assign(&frame[0], &frame[0] + frame.size());
        ClearRow(index, row);
        return row;
    }
    unsigned int row;
    // At the limit the oldest assigned row is reused. A hit does not move a frame back in the
    // order: with room for 2 and frames A, B, A, C, it is A that gives up row 0 to C.
    if (index.rowOfHash.size() >= index.maxFrames) {
        row = index.rowOfHash[index.order.front()];
        index.rowOfHash.erase(index.order.front());
        index.order.pop_front();
    } else {
        // Rows are handed out densely from 0 and reused only at the limit, so the number of
        // remembered hashes is the next unused row and stays below maxFrames.
        row = static_cast<unsigned int>(index.rowOfHash.size());
        if (index.rowFrames.size() <= row) {
            index.rowFrames.resize(row + 1);
            index.rowGenerations.resize(row + 1);
        }
    }
    index.rowOfHash[h] = row;
    index.order.push_back(h);
    // Taking &frame[0] needs a frame with at least one value; setFrame() asks for a row only then.
    index.rowFrames[row].assign(&frame[0], &frame[0] + frame.size());
    ClearRow(index, row);
    return row;
}

}  // namespace

void NFrameScoreStore::initialize(unsigned int const& maxFrames) {
    // Zero is kept for the state after destroy(), in which no rows are given out.
    if (maxFrames == 0)
        Error::chuck("NFrameScoreStore::initialize() - max_frames must be at least 1");
    CFrameIndex& index = Index();
    // Rows assigned under the old limit could lie beyond a smaller new block, so they have to be
    // forgotten before the next frame. The stores stay registered but empty until setModels()
    // allocates them again.
    index.forceReset = true;
    FreeStorage(index);
    index.maxFrames = maxFrames;
}

void NFrameScoreStore::forceReset() {
    Index().forceReset = true;
}

void NFrameScoreStore::destroy() {
    CFrameIndex& index = Index();
    FreeStorage(index);
    // The engine's models go with it: the next engine's sets take the stores afresh.
    for (CStore& store : index.stores)
        store.registered = nullptr;
    Forget(index);
    index.maxFrames = 0;
}

unsigned int NFrameScoreStore::maxFrames() {
    return Index().maxFrames;
}

// The argument indexes the stores directly and must be 0 or 1.
unsigned int NFrameScoreStore::storedScores(int const& cache) {
    return static_cast<unsigned int>(Index().stores[cache].scores.size());
}

unsigned int NFrameScoreStore::rememberedFrames() {
    return static_cast<unsigned int>(Index().rowOfHash.size());
}

NMixtureScoreCache::NMixtureScoreCache()
    : m_pModels(nullptr),
      m_bFrameSet(false),
      m_iCacheIndex(-1),
      m_iFrameSlot(-1),
      m_nRowGeneration(0),
      m_nScored(0),
      m_nHits(0) {}

void NMixtureScoreCache::setModels(NDistribution const* models) {
    if (models == nullptr)
        Error::chuck("NScoreCache::setModels() - no models given");
    CFrameIndex& index = Index();
    // Models are told apart by address. They take the first store if it is free or already theirs,
    // then the second on the same terms; a third set gets -1 and works without sharing.
    if (index.stores[0].registered == nullptr || index.stores[0].registered == models)
        m_iCacheIndex = 0;
    else if (index.stores[1].registered != nullptr && index.stores[1].registered != models)
        m_iCacheIndex = -1;
    else
        m_iCacheIndex = 1;
    if (m_iCacheIndex >= 0) {
        CStore& store = index.stores[m_iCacheIndex];
        store.registered = models;
        // A store that already fits is left as it is, so another cache on the same models keeps
        // the scores computed so far.
        if (models->size() != store.nStates || store.scores.empty()) {
            try {
                // One int per row and mixture: 1200 rows of 9 mixtures make 10800 entries, all 0
                // for not computed. The cast keeps the product from being formed in unsigned int.
                store.scores.assign(static_cast<size_t>(index.maxFrames) * models->size(), 0);
            } catch (std::bad_alloc const&) {
                std::vector<int>().swap(store.scores);
                store.nStates = 0;
                Error::chuck("NMixtureScoreCache::setModels() - no room for %u frames of %u mixture scores",
                             index.maxFrames, models->size());
            }
            store.nStates = store.scores.empty() ? 0 : models->size();
        }
    }
    m_pModels = models;
    m_frame.resize(models->dimen());
    m_scores.resize(models->size());
    m_computed.resize(models->size());
    // Also clears the frame flag, so score() is refused until setFrame() is called for the new
    // models.
    resetCache();
}

void NMixtureScoreCache::resetCache() {
    for (unsigned int i = 0; i < m_computed.size(); ++i)
        m_computed[i] = false;
    m_bFrameSet = false;
}

// Asked again at each score, because between setFrame() and score() another cache may take over
// the row, or the store may be freed or resized.
bool NMixtureScoreCache::usesSharedRow() const {
    if (m_iCacheIndex < 0 || m_iFrameSlot < 0)
        return false;
    CStore const& store = Index().stores[m_iCacheIndex];
    CFrameIndex const& index = Index();
    if (static_cast<size_t>(m_iFrameSlot) >= index.rowGenerations.size() ||
        index.rowGenerations[m_iFrameSlot] != m_nRowGeneration)
        return false;
    return store.registered == m_pModels && store.nStates == m_pModels->size() &&
           static_cast<size_t>(m_iFrameSlot + 1) * store.nStates <= store.scores.size();
}

void NMixtureScoreCache::setFrame(NArray<float> const& frame) {
    if (m_pModels == nullptr)
        Error::chuck("NScoreCache::setFrame() - models not set");
    // Rows are matched on the converted frame, so two float frames that convert to the same
    // fixed-point values share their scores.
    m_frame = m_pModels->fixedPointScalesP()->toFixVec(frame);
    CFrameIndex& index = Index();
    // The reset is carried out here and not where it was requested. The score blocks may still
    // hold old values, but RowOf() clears a row when it assigns it.
    if (index.forceReset) {
        Forget(index);
        index.forceReset = false;
    }
    // Per-frame scores whenever this frame gets no row (no shared store, or a store freed).
    resetCache();
    m_iFrameSlot = -1;
    if (m_iCacheIndex >= 0 && index.maxFrames > 0 && m_frame.size() > 0) {
        m_iFrameSlot = static_cast<int>(RowOf(index, m_frame));
        // Remembers which occupancy of the row this cache belongs to, for the comparison in
        // usesSharedRow().
        m_nRowGeneration = index.rowGenerations[m_iFrameSlot];
    }
    m_bFrameSet = true;
}

int const& NMixtureScoreCache::score(unsigned int const& mixture) {
    if (!m_bFrameSet)
        Error::chuck("NScoreCache::score() - vector not set");
    if (mixture >= m_scores.size())
        Error::chuck("NScoreCache::score() - mixture %u out of range 0-%u", mixture, m_scores.size() - 1);
    if (usesSharedRow()) {
        CStore& store = Index().stores[m_iCacheIndex];
        // Slot 2, 9 mixtures per row and mixture 4 give entry 2 * 9 + 4 = 22.
        int& stored = store.scores[static_cast<size_t>(m_iFrameSlot) * store.nStates + mixture];
        // Since 0 marks an empty entry, a score that really is 0 is computed and counted as scored
        // on each query.
        if (stored == 0) {
            stored = m_pModels->score(mixture, m_frame);
            ++m_nScored;
        } else {
            ++m_nHits;
        }
        // The caller gets a reference into this cache's own array, which stays in place when the
        // shared block is cleared or freed.
        m_scores[mixture] = stored;
    } else if (!m_computed[mixture]) {
        m_scores[mixture] = m_pModels->score(mixture, m_frame);
        m_computed[mixture] = true;
        ++m_nScored;
    } else {
        ++m_nHits;
    }
    return m_scores[mixture];
}
