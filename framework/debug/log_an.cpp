/*
 * Gives analysers 32-bit handles and finds them again, through two maps that mirror each other
 * under one mutex. Handle enters an analyser in both, and Forget, which the ILogAn destructor
 * calls, takes it out of both.
 */
#include "debug/log_an.h"

#include <map>
#include <mutex>

namespace {

struct Table {
    std::mutex oLock;
    std::map<int32_t, ILogAn*> mapByHandle;
    std::map<ILogAn*, int32_t> mapByAnalyser;
    int32_t nLast = 0;
};

// Never destroyed: an analyser of static lifetime may forget its handle after the end of main.
Table& TheTable() {
    static Table* const table = new Table();
    return *table;
}

}  // namespace

ILogAn::~ILogAn() {
    CLogAnHandles::Forget(this);
}

int32_t CLogAnHandles::Handle(ILogAn* logAn) {
    if (logAn == nullptr)
        return 0;
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.oLock);
    const auto known = table.mapByAnalyser.find(logAn);
    if (known != table.mapByAnalyser.end())
        return known->second;
    // Handles are not given twice while their analysers live.
    do {
        // Wraps from INT32_MAX to 1, so 0 stays free for "none"; a number still in the map is
        // passed over.
        table.nLast = table.nLast == INT32_MAX ? 1 : table.nLast + 1;
    } while (table.mapByHandle.count(table.nLast) != 0);
    table.mapByHandle[table.nLast] = logAn;
    table.mapByAnalyser[logAn] = table.nLast;
    return table.nLast;
}

// The lock covers the lookup only: the caller must see that the analyser outlives its use of the
// pointer.
ILogAn* CLogAnHandles::Find(int32_t handle) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.oLock);
    const auto found = table.mapByHandle.find(handle);
    return found != table.mapByHandle.end() ? found->second : nullptr;
}

void CLogAnHandles::Forget(ILogAn* logAn) {
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.oLock);
    const auto known = table.mapByAnalyser.find(logAn);
    if (known == table.mapByAnalyser.end())
        return;
    // The handle is read through `known`, so this erase comes before the one that invalidates it.
    table.mapByHandle.erase(known->second);
    table.mapByAnalyser.erase(known);
}
