/*
 * Checks that a view shares its owner's bytes and takes nothing from the pool, and that the
 * blocked operations throw under their own names while leaving view and owner as they were.
 */
#include "base/nrefstr.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"
#include "base/nstring_pool.h"

TEST(NReferenceStringTest, ViewsBytesWithoutCopying) {
    NString owner("packed names");
    // Read after the owner is built, so its own buffer is already counted and a change could come
    // only from the view.
    const int nUsedBefore = _nstring_pool_used();
    NReferenceString view;
    EXPECT_EQ(view.length(), 0u);
    EXPECT_NE(view.pointer(), _nstring_empty());
    view = owner;
    EXPECT_EQ(view.pointer(), owner.pointer());
    EXPECT_EQ(_nstring_pool_used(), nUsedBefore);
    owner[0] = 'P';
    EXPECT_EQ(view[0], 'P');

    // "packed " is 7 bytes long, so 5 bytes from offset 7 show "names", in which "me" starts at 2.
    const NReferenceString part(owner.pointer() + 7, 5);
    EXPECT_EQ(Text(part), "names");
    EXPECT_TRUE(part == NString("names"));
    EXPECT_EQ(part.contains(NString("me")), 2u);
    EXPECT_EQ(ThrownText([&] { part[5]; }), "Index 5 outside of range [0,4]");
    EXPECT_EQ(ThrownText([] { NReferenceString bad(static_cast<char const*>(nullptr)); }),
              "Null pointer passed to NReferenceString constructor");
}

TEST(NReferenceStringTest, EveryChangingOperationIsBlocked) {
    NString owner("x y\n");
    NReferenceString view(owner);
    struct Case {
        char const* pcName;
        void (*call)(NReferenceString&);
    };
    // The names are those of the virtual functions reached: += ends in appendTo, and printf in
    // vprintf.
    const Case cases[] = {
        {"appendTo", [](NReferenceString& v) { v += NString("more"); }},
        {"chomp", [](NReferenceString& v) { v.chomp(); }},
        {"vprintf", [](NReferenceString& v) { v.printf("%d", 1); }},
        {"replace", [](NReferenceString& v) { v.replace(NString("x"), NString("z")); }},
        {"stripComments", [](NReferenceString& v) { v.stripComments('#'); }},
        {"newAllocation", [](NReferenceString& v) { v.newAllocation(3); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThrownText([&] { c.call(view); }),
                  std::string("NReferenceString::") + c.pcName + "() - non-const method blocked");
        EXPECT_EQ(view.pointer(), owner.pointer());
        EXPECT_EQ(Text(owner), "x y\n");
    }
    // An empty string never reaches appendTo, so nothing is thrown and the 4 bytes stay.
    view += NString();
    EXPECT_EQ(view.length(), 4u);
}
