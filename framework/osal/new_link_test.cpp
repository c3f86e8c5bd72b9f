// Every object of the program starts zero-filled, whatever the heap held before: this program
// refers to nothing of the memory functions, so it also proves that linking osal alone brings in
// the program's own operator new.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

class Sloppy {
public:
    Sloppy() {}  // leaves every member as it finds it
    int m_nCount;
    char m_acName[52];
    void* m_pvNext;
};

class alignas(64) AlignedSloppy : public Sloppy {};

// Freed blocks of `size` go back to the allocator with their contents intact, ready to be handed
// out again.
void DirtyTheHeap(std::size_t size) {
    std::vector<void*> dirty;
    for (int i = 0; i < 32; ++i) {
        void* pv = std::malloc(size);
        std::memset(pv, 0xAB, size);
        asm volatile("" : : "r"(pv) : "memory");  // keep the compiler from dropping the fill
        dirty.push_back(pv);
    }
    for (void* pv : dirty)
        std::free(pv);
}

bool AllZero(const void* pv, std::size_t size) {
    const auto* pc = static_cast<const unsigned char*>(pv);
    for (std::size_t i = 0; i < size; ++i) {
        if (pc[i] != 0)
            return false;
    }
    return true;
}

// Each form of `new` the program uses, with the `delete` that frees it.
TEST(GlobalNew, ObjectsStartZeroFilledOnADirtyHeap) {
    struct Case {
        const char* pcForm;
        std::size_t nSize;
        void* (*make)();
        void (*free)(void*);
    };
    const Case cases[] = {
        {"new", sizeof(Sloppy), [] { return static_cast<void*>(new Sloppy); },
         [](void* pv) { delete static_cast<Sloppy*>(pv); }},
        {"new[]", 4 * sizeof(Sloppy), [] { return static_cast<void*>(new Sloppy[4]); },
         [](void* pv) { delete[] static_cast<Sloppy*>(pv); }},
        {"new (nothrow)", sizeof(Sloppy), [] { return static_cast<void*>(new (std::nothrow) Sloppy); },
         [](void* pv) { delete static_cast<Sloppy*>(pv); }},
        {"new (nothrow) []", 4 * sizeof(Sloppy),
         [] { return static_cast<void*>(new (std::nothrow) Sloppy[4]); },
         [](void* pv) { delete[] static_cast<Sloppy*>(pv); }},
        {"aligned new", sizeof(AlignedSloppy), [] { return static_cast<void*>(new AlignedSloppy); },
         [](void* pv) { delete static_cast<AlignedSloppy*>(pv); }},
        {"aligned new[]", 3 * sizeof(AlignedSloppy), [] { return static_cast<void*>(new AlignedSloppy[3]); },
         [](void* pv) { delete[] static_cast<AlignedSloppy*>(pv); }},
    };
    for (const Case& c : cases) {
        DirtyTheHeap(c.nSize);
        for (int i = 0; i < 32; ++i) {
            void* pv = c.make();
            ASSERT_NE(nullptr, pv) << c.pcForm;
            EXPECT_TRUE(AllZero(pv, c.nSize)) << c.pcForm << ", object " << i;
            c.free(pv);
        }
    }
    void* pvAligned = new AlignedSloppy;
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(pvAligned) % 64);
    delete static_cast<AlignedSloppy*>(pvAligned);
}

}  // namespace
