/*
 * Checks when NArray keeps its block and when it replaces it, that copies are independent, and how
 * arrays turn into text. The address of the first element serves as the block's identity: it must
 * survive any call that leaves the count equal. Contents are compared through Values, which reads
 * only size() elements and so never leaves the block.
 */
#include "base/narray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"

namespace {

std::vector<int> Values(NArray<int> const& a) {
    std::vector<int> values;
    for (unsigned int i = 0; i < a.size(); ++i)
        values.push_back(a[i]);
    return values;
}

NArray<int> ArrayOf(std::vector<int> const& values) {
    return NArray<int>(values.data(), static_cast<unsigned int>(values.size()));
}

}  // namespace

TEST(NArrayTest, ResizeKeepsTheLeadingElementsAndAddsZeros) {
    NArray<int> a = ArrayOf({1, 2, 3});
    a.resize(5);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 0, 0}));
    a.resize(2);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
    int* pBlock = &a[0];
    a.resize(2);
    EXPECT_EQ(&a[0], pBlock);
    a.resize(0);
    EXPECT_EQ(a.size(), 0u);

    // A default array has a null block and a count of zero, so the equal count makes resize return
    // before allocating.
    NArray<int> never;
    never.resize(0);
    EXPECT_EQ(never.size(), 0u);

    NArray<NString> strings(2);
    strings[0] = "a";
    strings[1] = "b";
    strings.resize(4);
    EXPECT_EQ(Text(strings[1]), "b");
    EXPECT_EQ(strings[3].length(), 0u);
}

TEST(NArrayTest, AssignmentAndFillKeepTheBlockAtAnEqualCount) {
    NArray<int> a = ArrayOf({1, 2, 3});
    int* pBlock = &a[0];
    a = ArrayOf({7, 8, 9});
    EXPECT_EQ(&a[0], pBlock);
    EXPECT_EQ(Values(a), (std::vector<int>{7, 8, 9}));
    // Self-assignment is caught by comparing addresses and returns at once.
    a = a;
    EXPECT_EQ(&a[0], pBlock);
    const int anOther[] = {4, 5, 6};
    a.fromArray(anOther, 3);
    EXPECT_EQ(&a[0], pBlock);
    EXPECT_EQ(Values(a), (std::vector<int>{4, 5, 6}));
    // Two elements would fit into the block of three, but a different count always brings a new
    // block, so pBlock must not be used from here on.
    a.fromArray(anOther, 2);
    EXPECT_EQ(Values(a), (std::vector<int>{4, 5}));
    a = ArrayOf({1, 2, 3, 4});
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4}));
    a = NArray<int>();
    EXPECT_EQ(a.size(), 0u);
}

TEST(NArrayTest, CopiesAreDeepAndListsConvert) {
    NArray<NString> a(1);
    a[0] = "one";
    NArray<NString> copy(a);
    // Writing to the copy must not reach the source, which holds only if each has its own
    // elements.
    copy[0] = "changed";
    EXPECT_EQ(Text(a[0]), "one");
    EXPECT_EQ(NArray<int>(NArray<int>()).size(), 0u);

    NLinkedList<NString> list;
    EXPECT_EQ(NArray<NString>(list).size(), 0u);
    list.append(NString("x"));
    list.append(NString("y"));
    const NArray<NString> fromList(list);
    ASSERT_EQ(fromList.size(), 2u);
    EXPECT_EQ(Text(fromList[1]), "y");
}

TEST(NArrayTest, TextFormAndJoin) {
    struct Case {
        std::vector<int> values;
        char const* pcText;
    };
    // With no elements only the opening "[" and the closing " ]" are written, giving "[ ]" with a
    // single blank.
    const Case cases[] = {{{}, "[ ]"}, {{7}, "[ 7 ]"}, {{1, 2, 3}, "[ 1, 2, 3 ]"}, {{-3}, "[ -3 ]"}};
    for (const Case& c : cases) {
        NString s;
        s << ArrayOf(c.values);
        EXPECT_EQ(Text(s), c.pcText);
    }
    // The array's text is appended, so what the string already held stays in front.
    NString dim("DIM=");
    dim << ArrayOf({1, 2});
    EXPECT_EQ(Text(dim), "DIM=[ 1, 2 ]");
    const float afValues[] = {0.5f, 1.0f};
    NString floats;
    floats << NArray<float>(afValues, 2);
    EXPECT_EQ(Text(floats), "[ 0.500000, 1.000000 ]");
    // Unsigned elements are written as signed numbers, so the largest value reads -1.
    const unsigned int anValues[] = {4294967295u};
    NString unsignedText;
    unsignedText << NArray<unsigned int>(anValues, 1);
    EXPECT_EQ(Text(unsignedText), "[ -1 ]");

    NArray<NString> words(3);
    words[0] = "a";
    words[1] = "b";
    words[2] = "c";
    NString listed;
    listed << words;
    EXPECT_EQ(Text(listed), "[ a, b, c ]");
    EXPECT_EQ(Text(words.join(NString("-"))), "a-b-c");
    EXPECT_EQ(Text(words.join(NString())), "abc");
    words.resize(1);
    words[0] = "x";
    // The separator goes before each element but the first, so a single element brings none.
    EXPECT_EQ(Text(words.join(NString("-"))), "x");
    EXPECT_EQ(Text(NArray<NString>().join(NString("-"))), "");
}
