// Every object of the program starts zero-filled, whatever the heap held before: this program
// refers to nothing of the memory functions, so it also proves that linking osal alone brings in
// the program's own operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Sloppy {
public:
    Sloppy() {}  // leaves every member as it finds it
    int m_nCount;
    char m_acName[52];
    void* m_pvNext;
};

TEST(GlobalNew, ObjectsStartZeroFilledOnADirtyHeap) {
    // Freed blocks of the object's size go back to the allocator with their contents intact,
    // ready to be handed out again.
    std::vector<void*> dirty;
    for (int i = 0; i < 32; ++i) {
        void* pv = std::malloc(sizeof(Sloppy));
        std::memset(pv, 0xAB, sizeof(Sloppy));
        asm volatile("" : : "r"(pv) : "memory");  // keep the compiler from dropping the fill
        dirty.push_back(pv);
    }
    for (void* pv : dirty)
        std::free(pv);

    for (int i = 0; i < 32; ++i) {
        Sloppy* po = new Sloppy;
        unsigned char acBytes[sizeof(Sloppy)];
        std::memcpy(acBytes, static_cast<void*>(po), sizeof(acBytes));
        for (unsigned char c : acBytes)
            ASSERT_EQ(0, c) << "object " << i;
        delete po;
    }
}

}  // namespace
