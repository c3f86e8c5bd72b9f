#pragma once
// The registry of class-name factories. Every class that the port map can name (services,
// ports, link connectors) registers itself before main runs with one static CClassEntry.
//
// A registration lives in a static library: the linker keeps an object file only when something
// refers to it, so a library that registers classes must be linked whole into the programs
// that create them by name.

class CClassEntry {
public:
    typedef void* (*Factory)();

    // Appends (name, factory) to the process's class list.
    CClassEntry(const char* name, Factory factory);
    // Releases the whole class list: the first registration destroyed at exit empties it.
    ~CClassEntry();
    CClassEntry(const CClassEntry&) = delete;
    CClassEntry& operator=(const CClassEntry&) = delete;

    // A new object of the first class registered under that name (names compared over at most
    // 128 characters); null when there is none.
    static void* GetClassForName(const char* name);
    // Whether a class is registered under that name; nothing is created.
    static bool HasClass(const char* name);
    // Calls `visit` with every registered name, in the order of registration; nothing is created.
    static void ForEachClass(void (*visit)(const char* name, void* context), void* context);
};

// Registers `Class` under its own name; the factory hands out the object as an `Interface*`
// (IService, IPort or IConnect), so the lookups' casts back from void* are exact.
#define REGISTER_CLASS_FOR_NAME(Interface, Class) \
    static CClassEntry s_oClassEntry_##Class(     \
        #Class, []() -> void* { return static_cast<void*>(static_cast<Interface*>(new Class())); })
