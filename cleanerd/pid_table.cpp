/*
 * Keeps the forked children in a vector whose positions serve as indices, from 0 in order of
 * adding.
 */
#include "cleanerd/pid_table.h"

#include <cstdio>

CPIDTable::CPIDTable(int count) {
    // A negative count cast to size_t would ask for a huge reservation, so it becomes 0.
    m_vecChildren.reserve(count > 0 ? static_cast<size_t>(count) : 0);
}

int CPIDTable::Add(int pid, const char* name) {
    // Only the pointer to the name is kept, so the text must outlive the table.
    m_vecChildren.push_back(ChildProcess_t{pid, name, 0, 0});
    return GetCount() - 1;
}

int CPIDTable::Find(int pid) const {
    for (size_t i = 0; i < m_vecChildren.size(); ++i) {
        if (m_vecChildren[i].nProcessId == pid)
            return static_cast<int>(i);
    }
    return -1;
}

void CPIDTable::Print() const {
    printf("\n-- cleanerd pid info --\n");
    for (size_t i = 0; i < m_vecChildren.size(); ++i)
        printf("%02d : %04d - %s\n", static_cast<int>(i + 1), m_vecChildren[i].nProcessId,
               m_vecChildren[i].pcName);
    printf("---------------------\n");
    fflush(stdout);
}
