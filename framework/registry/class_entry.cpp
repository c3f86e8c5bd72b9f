/*
 * Keeps one list per process that pairs class names with factories. CClassEntry objects append to
 * it as they are constructed, and lookups walk it from the front, so the earliest match wins and
 * an unknown name gives null.
 */
#include "registry/class_entry.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
constexpr size_t CLASS_NAME_COMPARE = 128;

// Created on first use, so registrations in any order of static initialisation find it.
std::vector<std::pair<std::string, CClassEntry::Factory>>& ClassList() {
    static std::vector<std::pair<std::string, CClassEntry::Factory>> s_vecClasses;
    return s_vecClasses;
}
}  // namespace

CClassEntry::CClassEntry(const char* name, Factory factory) {
    // Entries without a name or factory are skipped; a std::string cannot be built from null.
    if (name != nullptr && factory != nullptr)
        ClassList().emplace_back(name, factory);
}

CClassEntry::~CClassEntry() {
    ClassList().clear();
}

namespace {

// Creation and the existence check share this search, so they agree on which names are known.
CClassEntry::Factory FindFactory(const char* name) {
    if (name == nullptr)
        return nullptr;
    for (const auto& entry : ClassList()) {
        if (strncmp(entry.first.c_str(), name, CLASS_NAME_COMPARE) == 0)
            return entry.second;
    }
    return nullptr;
}

}  // namespace

void* CClassEntry::GetClassForName(const char* name) {
    const Factory factory = FindFactory(name);
    return factory != nullptr ? factory() : nullptr;
}

bool CClassEntry::HasClass(const char* name) {
    return FindFactory(name) != nullptr;
}

void CClassEntry::ForEachClass(void (*visit)(const char* name, void* context), void* context) {
    if (visit == nullptr)
        return;
    for (const auto& entry : ClassList())
        visit(entry.first.c_str(), context);
}
