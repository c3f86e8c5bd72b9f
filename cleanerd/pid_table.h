#pragma once
// The supervisor's child table: one entry per service name of the command line, in command-line
// order, with the process forked for it.
#include <cstddef>
#include <vector>

struct ChildProcess_t {
    int nProcessId;
    const char* pcName;  // the command-line text
    int nEnded;          // reaped by the supervisor
    int nFinalized;      // sent "final" by the stop sequence
};

class CPIDTable {
public:
    // Room for `count` children.
    explicit CPIDTable(int count);

    // Records a forked child; its index.
    int Add(int pid, const char* name);
    int GetCount() const { return static_cast<int>(m_vecChildren.size()); }
    ChildProcess_t& Get(int index) { return m_vecChildren[static_cast<size_t>(index)]; }
    // Index of the child with that process id; -1 when none.
    int Find(int pid) const;
    // "-- cleanerd pid info --", one line per child, at every debug level.
    void Print() const;

private:
    std::vector<ChildProcess_t> m_vecChildren;
};
