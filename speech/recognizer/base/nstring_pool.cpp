#include "base/nstring_pool.h"

#include <cstdint>

namespace {

char g_acEmptyBuffer[4];

// Both are constant-initialised, so they are valid before any static constructor runs and after
// every static destructor: strings of any module may be made or destroyed at any time.
_ReservedMemory* g_pReservedMemory = nullptr;
bool g_bExiting = false;

_ReservedMemory* Pool() {
    if (g_pReservedMemory == nullptr && !g_bExiting)
        g_pReservedMemory = new _ReservedMemory();
    return g_pReservedMemory;
}

// The pool is released at exit only once no string holds one of its blocks, so a string of a
// module destroyed after this one never releases into freed memory.
void ReleaseWhenIdle() {
    if (g_bExiting && g_pReservedMemory != nullptr && g_pReservedMemory->used() == 0) {
        delete g_pReservedMemory;
        g_pReservedMemory = nullptr;
    }
}

struct PoolLifetime {
    PoolLifetime() { Pool(); }
    ~PoolLifetime() {
        g_bExiting = true;
        ReleaseWhenIdle();
    }
} g_poolLifetime;

}  // namespace

_ReservedMemory::_ReservedMemory()
    : m_pcPool(new char[kPoolBytes]), m_nUsed(0), m_ppcFreeStack(new char*[kBlockCount]) {
    for (unsigned int i = 0; i < kBlockCount; ++i)
        m_ppcFreeStack[i] = m_pcPool + kBlockBytes * i;
}

_ReservedMemory::~_ReservedMemory() {
    delete[] m_pcPool;
    delete[] m_ppcFreeStack;
}

char* _ReservedMemory::take() {
    if (m_nUsed >= static_cast<int>(kBlockCount))
        return nullptr;
    return m_ppcFreeStack[m_nUsed++];
}

void _ReservedMemory::give(char* pcBlock) {
    m_ppcFreeStack[--m_nUsed] = pcBlock;
}

bool _ReservedMemory::contains(char const* pcAddress) const {
    const std::uintptr_t nOffset =
        reinterpret_cast<std::uintptr_t>(pcAddress) - reinterpret_cast<std::uintptr_t>(m_pcPool);
    return nOffset < kPoolBytes;
}

char* _nstring_alloc(unsigned int nBytes) {
    if (nBytes <= 1)
        return g_acEmptyBuffer;
    if (nBytes <= _ReservedMemory::kBlockBytes) {
        _ReservedMemory* pPool = Pool();
        char* pcBlock = pPool != nullptr ? pPool->take() : nullptr;
        if (pcBlock != nullptr)
            return pcBlock;
    }
    return new char[nBytes];
}

void _nstring_free(char* pcBuffer) {
    if (pcBuffer == g_acEmptyBuffer || pcBuffer == nullptr)
        return;
    if (g_pReservedMemory != nullptr && g_pReservedMemory->contains(pcBuffer)) {
        g_pReservedMemory->give(pcBuffer);
        ReleaseWhenIdle();
        return;
    }
    delete[] pcBuffer;
}

char* _nstring_empty() {
    return g_acEmptyBuffer;
}

int _nstring_pool_used() {
    return g_pReservedMemory != nullptr ? g_pReservedMemory->used() : 0;
}

bool _nstring_in_pool(char const* pcAddress) {
    return g_pReservedMemory != nullptr && g_pReservedMemory->contains(pcAddress);
}
