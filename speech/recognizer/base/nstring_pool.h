#pragma once
// The process-wide pool of 64-byte blocks that gives short strings their buffers without going
// through the heap. Strings reach it through _nstring_alloc and _nstring_free only.

class _ReservedMemory {
public:
    static constexpr unsigned int kBlockBytes = 64;
    static constexpr unsigned int kBlockCount = 10240;
    static constexpr unsigned int kPoolBytes = kBlockBytes * kBlockCount;

    _ReservedMemory();
    // Releases the block area and the free stack.
    ~_ReservedMemory();
    _ReservedMemory(_ReservedMemory const&) = delete;
    _ReservedMemory& operator=(_ReservedMemory const&) = delete;

    // The next free block, or null when every block is out.
    char* take();
    // Puts a block back on the free stack; it is the next one handed out.
    void give(char* pcBlock);
    bool contains(char const* pcAddress) const;
    int used() const { return m_nUsed; }

private:
    char* m_pcPool;
    int m_nUsed;
    char** m_ppcFreeStack;
};

// A buffer for n bytes, the terminator included: the shared empty buffer for 0 or 1 byte, a pool
// block for up to 64 bytes while one is free, else a heap array.
char* _nstring_alloc(unsigned int nBytes);
// Releases a buffer from _nstring_alloc by where it lies; the shared empty buffer and null are kept.
void _nstring_free(char* pcBuffer);
// The buffer of every empty string.
char* _nstring_empty();

// What tests and benchmarks look at: the blocks handed out and whether an address is a pool block.
int _nstring_pool_used();
bool _nstring_in_pool(char const* pcAddress);
