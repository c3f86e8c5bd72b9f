/*
 * Checks the class registry through small interfaces declared here in place of the real ones.
 * Static entries fill the list before the tests run, including a duplicate name and two names
 * longer than the compared 128 characters. The tests then create objects by name, try names that
 * must not match, and list the registrations. Their order in this file matters, since it decides
 * both which duplicate wins and what the listing expects.
 */
#include "registry/class_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/object_for_name.h"

// Stand-ins for the three kinds of registered classes.
class IService {
public:
    virtual ~IService() = default;
    virtual const char* Kind() const = 0;
};
class IPort {
public:
    virtual ~IPort() = default;
    virtual const char* Kind() const = 0;
};
class IConnect : public IPort {};

namespace {

// Another base first, so the interface does not sit at the object's start.
struct CPadding {
    virtual ~CPadding() = default;
    int m_nPadding = 0;
};

// IService is the second base here, so its address differs from the object's. A void* taken
// straight from CFirstService* would be wrong once cast back to IService*; the factory's cast to
// the interface first is what this class tests.
class CFirstService : public CPadding, public IService {
public:
    const char* Kind() const override { return "first"; }
};
class CSecondService : public IService {
public:
    const char* Kind() const override { return "second"; }
};
class CTestPort : public IPort {
public:
    const char* Kind() const override { return "port"; }
};
class CTestConnect : public IConnect {
public:
    const char* Kind() const override { return "connect"; }
};

REGISTER_CLASS_FOR_NAME(IService, CFirstService);
REGISTER_CLASS_FOR_NAME(IPort, CTestPort);
REGISTER_CLASS_FOR_NAME(IConnect, CTestConnect);

// Casts to IService* before void*, as the macro does, because ServiceForName casts back to that
// type.
void* SecondFactory() {
    return static_cast<IService*>(new CSecondService());
}
// A second registration under a name already taken: the first one keeps it.
CClassEntry s_oDuplicate("CFirstService", SecondFactory);

// Two names that agree in their first 128 characters are one name to the registry.
const std::string kLongPrefix(128, 'L');
// The joined string lives only until this statement ends, which suffices because the list stores
// its own std::string.
CClassEntry s_oLongFirst((kLongPrefix + "_first").c_str(),
                         [] { return static_cast<void*>(static_cast<IService*>(new CFirstService())); });
CClassEntry s_oLongSecond((kLongPrefix + "_second").c_str(), SecondFactory);

TEST(ClassRegistry, CreatesObjectsByClassName) {
    IService* service = ServiceForName("CFirstService");
    ASSERT_NE(service, nullptr);
    EXPECT_STREQ(service->Kind(), "first");
    // The cast back to the full class succeeds only if the pointer came through the void*
    // unchanged.
    EXPECT_NE(dynamic_cast<CFirstService*>(service), nullptr);
    delete service;

    IPort* port = PortForName("CTestPort");
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(port->Kind(), "port");
    delete port;

    IConnect* connect = ConnectForName("CTestConnect");
    ASSERT_NE(connect, nullptr);
    EXPECT_STREQ(connect->Kind(), "connect");
    delete connect;
}

TEST(ClassRegistry, EveryCallCreatesANewObject) {
    IService* a = ServiceForName("CFirstService");
    IService* b = ServiceForName("CFirstService");
    // Both objects are still alive here; had the first been deleted, the second could have
    // received the same address.
    EXPECT_NE(a, b);
    delete a;
    delete b;
}

TEST(ClassRegistry, UnknownNamesGiveNull) {
    // Near misses on a registered name: one letter short, one letter too many and a different
    // case, besides an empty and a null name.
    const char* const names[] = {"CNoSuchService", "",     "CFirstServic", "CFirstServiceX",
                                 "cfirstservice",  nullptr};
    for (const char* name : names) {
        EXPECT_EQ(CClassEntry::GetClassForName(name), nullptr) << (name != nullptr ? name : "(null)");
    }
}

TEST(ClassRegistry, FirstRegistrationWins) {
    IService* service = ServiceForName("CFirstService");
    ASSERT_NE(service, nullptr);
    EXPECT_STREQ(service->Kind(), "first");
    delete service;
}

TEST(ClassRegistry, ComparesAtMost128Characters) {
    // The three names share the first 128 characters, where the comparison stops, so even
    // "_second" finds the entry registered as "_first".
    const std::string names[] = {kLongPrefix + "_second", kLongPrefix + "_anything", kLongPrefix};
    for (const std::string& name : names) {
        IService* service = ServiceForName(name.c_str());
        ASSERT_NE(service, nullptr) << name;
        EXPECT_STREQ(service->Kind(), "first") << name;
        delete service;
    }
    // With 127 letters the 128th comparison meets the terminator against an "L", so nothing
    // matches.
    EXPECT_EQ(ServiceForName(std::string(127, 'L').c_str()), nullptr);
}

}  // namespace

// The list a program prints of what it can create: every registration, in order, each one
// creatable by its name.
TEST(ClassRegistry, ListsEveryRegistrationInOrder) {
    std::vector<std::string> names;
    CClassEntry::ForEachClass(
        [](const char* name, void* context) {
            // A plain function pointer cannot capture, so the vector travels through the context
            // argument.
            static_cast<std::vector<std::string>*>(context)->push_back(name);
        },
        &names);
    // "CFirstService" appears twice: the duplicate stays in the list although lookups never reach
    // it.
    const std::vector<std::string> expected = {"CFirstService",        "CTestPort",
                                               "CTestConnect",         "CFirstService",
                                               kLongPrefix + "_first", kLongPrefix + "_second"};
    EXPECT_EQ(expected, names);
    for (const std::string& name : names)
        EXPECT_TRUE(CClassEntry::HasClass(name.c_str())) << name;
    // A null visitor returns before the list is walked.
    CClassEntry::ForEachClass(nullptr, nullptr);
}
