/*
 * Checks NLinkedList by running each operation on a small list built from plain strings and
 * reading the whole list back. ListOf builds the input and Values walks the result, testing the
 * tail and the count against the walk, so a test that calls Values also checks the links. Two
 * tables drive most of the work: one of changes with the values expected afterwards, one of
 * refused calls with the exact text expected from Error::chuck. The remaining tests cover unsigned
 * numbers, strings, iterators and pointers as stored values.
 */
#include "base/nlinkedlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"

namespace {

using Strings = std::vector<std::string>;

// The list is returned by value; where a copy is made, the copy constructor gives it elements of
// its own, so the result never shares elements with the local list.
NLinkedList<NString> ListOf(Strings const& values) {
    NLinkedList<NString> list;
    for (std::string const& s : values)
        list.append(NString(s.c_str()));
    return list;
}

// The values from head to tail, checked against the list's own invariants on the way.
Strings Values(NLinkedList<NString> const& list) {
    Strings values;
    // Starting at the head lets an empty list leave pLast null, which is what lastElement() must
    // then return.
    auto* pLast = list.firstElement();
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext) {
        values.push_back(Text(p->m_tValue));
        pLast = p;
    }
    EXPECT_EQ(values.size(), list.size());
    // A removal that unlinks the last element without moving m_pTail back shows up here, although
    // the values and the count would still agree.
    EXPECT_EQ(pLast, list.lastElement());
    EXPECT_EQ(list.firstElement() == nullptr, list.lastElement() == nullptr);
    return values;
}

}  // namespace

TEST(NLinkedListTest, ChangesKeepHeadTailAndCount) {
    using Change = std::function<void(NLinkedList<NString>&)>;
    // The change runs on a list built from `before`, and `after` lists the expected values from
    // head to tail.
    struct Case {
        char const* pcName;
        Strings before;
        Change change;
        Strings after;
    };
    // The inserts reach each branch: position 0 goes to prepend, position 2 of 2 to append, and
    // position 2 of 3 steps once from "a" to "b" and links "x" behind it. In "removeAll a" the
    // first "a" has no kept predecessor, so the head moves to "b"; the next two are bypassed
    // through "b", and "c" stays the tail. "add to itself" would never end without the copy taken
    // in operator+=, since the walk would keep meeting the values just appended.
    const Case cases[] = {
        {"insert 0 into empty", {}, [](auto& l) { l.insert(0, NString("v")); }, {"v"}},
        {"insert at count appends", {"a", "b"}, [](auto& l) { l.insert(2, NString("x")); }, {"a", "b", "x"}},
        {"insert 2", {"a", "b", "c"}, [](auto& l) { l.insert(2, NString("x")); }, {"a", "b", "x", "c"}},
        {"insert 1", {"a", "b"}, [](auto& l) { l.insert(1, NString("x")); }, {"a", "x", "b"}},
        {"prepend", {"a"}, [](auto& l) { l.prepend(NString("p")); }, {"p", "a"}},
        {"remove only", {"a"}, [](auto& l) { l.removeElement(l.firstElement()); }, {}},
        {"remove tail", {"a", "b", "c"}, [](auto& l) { l.removeElement(l.lastElement()); }, {"a", "b"}},
        {"remove middle",
         {"a", "b", "c"},
         [](auto& l) { l.removeElement(l.firstElement()->m_pNext); },
         {"a", "c"}},
        {"removeHead", {"a", "b"}, [](auto& l) { l.removeHead(); }, {"b"}},
        {"removeTail", {"a", "b"}, [](auto& l) { l.removeTail(); }, {"a"}},
        {"removeAll a", {"a", "b", "a", "a", "c"}, [](auto& l) { l.removeAll(NString("a")); }, {"b", "c"}},
        {"removeAll all", {"a", "a"}, [](auto& l) { l.removeAll(NString("a")); }, {}},
        {"removeAll none", {"b", "c"}, [](auto& l) { l.removeAll(NString("a")); }, {"b", "c"}},
        {"removeAll tail", {"a", "b"}, [](auto& l) { l.removeAll(NString("b")); }, {"a"}},
        {"add to itself", {"a", "b"}, [](auto& l) { l += l; }, {"a", "b", "a", "b"}},
        {"add other",
         {"a"},
         [](auto& l) {
             // The temporary lives until the end of this statement, and += copies its values into
             // new elements, so l keeps nothing of it.
             l += ListOf({"b", "c"});
         },
         {"a", "b", "c"}},
        {"assign to itself", {"a", "b"}, [](auto& l) { l = l; }, {"a", "b"}},
        {"assign empty", {"a", "b"}, [](auto& l) { l = NLinkedList<NString>(); }, {}},
        {"reset", {"a", "b"}, [](auto& l) { l.reset(); }, {}},
    };
    for (const Case& c : cases) {
        NLinkedList<NString> list = ListOf(c.before);
        c.change(list);
        // The case name is attached to this comparison only; a failure inside Values is reported
        // without it.
        EXPECT_EQ(Values(list), c.after) << c.pcName;
        // The list stays usable: the tail is really the last element.
        list.append(NString("z"));
        EXPECT_EQ(Text(list.tail()), "z") << c.pcName;
    }
}

TEST(NLinkedListTest, RefusedCallsGiveTheirTextsAndChangeNothing) {
    using Call = std::function<void(NLinkedList<NString>&)>;
    struct Case {
        Strings before;
        Call call;
        std::string sMessage;
    };
    // Holds an "a" as the lists under test do, so removeElement can refuse its element only by
    // address, not by value. It is captured by reference and has to outlive the calls.
    NLinkedList<NString> other = ListOf({"a"});
    // The bounds differ by one: insert accepts a position equal to the count, so 3 is the first
    // refused for two values, while operator[] already refuses 2.
    const Case cases[] = {
        {{"a", "b"},
         [](auto& l) { l.insert(3, NString("x")); },
         "NLinkedList::insert List index out of bounds (size = 2, [] = 3)"},
        {{"a"},
         [](auto& l) { l.removeElement(nullptr); },
         "NLinkedList::removeElement Attempted to remove NULL pointer list element\n"},
        {{"a"},
         [&](auto& l) { l.removeElement(other.firstElement()); },
         "NLinkedList::removeElement Attempted to remove element that is not in list"},
        {{"a", "b"},
         [&](auto& l) { l.removeElement(other.firstElement()); },
         "NLinkedList::removeElement Attempted to remove element that is not in list"},
        {{"a", "b"},
         [](auto& l) { l[2]; },
         "NLinkedList::operator[] List index out of bounds (size = 2, [] = 2)"},
        {{"a"},
         [](auto& l) { l.get(NString("q")); },
         "NLinkedList::get Attempted to get element that is not in list"},
        {{}, [](auto& l) { l.head(); }, "NLinkedList::head() - cannot access head of empty list"},
        {{}, [](auto& l) { l.tail(); }, "NLinkedList::tail() - cannot access tail of empty list"},
        {{},
         [](auto& l) { l.removeHead(); },
         "NLinkedList::removeHead Attempted to remove head of empty list"},
        {{},
         [](auto& l) { l.removeTail(); },
         "NLinkedList::removeTail Attempted to remove tail of empty list"},
    };
    for (const Case& c : cases) {
        NLinkedList<NString> list = ListOf(c.before);
        EXPECT_EQ(ThrownText([&] { c.call(list); }), c.sMessage);
        // The checks come before any relinking or deleting, so the list must read back exactly as
        // it was built.
        EXPECT_EQ(Values(list), c.before) << c.sMessage;
    }
    // removeElement looks for the predecessor before it deletes anything, so the refused element
    // is still alive in its own list.
    EXPECT_EQ(Values(other), Strings{"a"});
}

TEST(NLinkedListTest, RemoveOfUnsignedTakesTheFirstMatchOnly) {
    NLinkedList<unsigned int> list;
    for (unsigned int v : {5u, 7u, 5u})
        list.append(v);
    // Of 5, 7, 5 the head goes, leaving 7, 5; taking the later match would leave 5, 7 with the
    // same count.
    list.remove(5);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], 7u);
    EXPECT_EQ(list[1], 5u);
    NLinkedList<unsigned int> empty;
    EXPECT_EQ(ThrownText([&] { empty.remove(5); }),
              "NLinkedList::remove Attempt to remove item not contained in list");
}

TEST(NLinkedListTest, GetReturnsTheStoredValueAndJoinJoins) {
    NLinkedList<NString> list = ListOf({"a", "b", "c"});
    NString& stored = list.get(NString("b"));
    // Comparing addresses shows that get returns the value inside the list, not its argument or a
    // copy, so a caller can change it in place.
    EXPECT_EQ(&stored, &list[1]);
    EXPECT_EQ(Text(list.join(NString(","))), "a,b,c");
    // The separator is written before each value but the first, so a single value gets none.
    EXPECT_EQ(Text(ListOf({"a"}).join(NString(","))), "a");
    EXPECT_EQ(Text(ListOf({}).join(NString(","))), "");
}

TEST(NLinkedListTest, IteratorWalksAndRefusesToLeaveTheList) {
    NLinkedList<NString> empty;
    NLinkedList<NString>::NIterator onEmpty(empty);
    EXPECT_FALSE(onEmpty.valid());
    EXPECT_EQ(ThrownText([&] { *onEmpty; }),
              "NLinkedList::NIterator::operator* Attempted to access non-existent list element\n");
    EXPECT_EQ(ThrownText([&] { onEmpty++; }),
              "NLinkedList::NIterator::operator++ Attempted to access non-existent list element\n");
    // Without a list, start and end have nothing to read a head or tail from, so both refuse.
    NLinkedList<NString>::NIterator unbound;
    EXPECT_EQ(ThrownText([&] { unbound.start(); }), "NLinkedList::NIterator::start List not set");
    EXPECT_EQ(ThrownText([&] { unbound.end(); }), "NLinkedList::NIterator::end List not set");

    NLinkedList<NString> list = ListOf({"a", "b", "c"});
    Strings walked;
    NLinkedList<NString>::NIterator it(list);
    for (it.start(); it.valid(); it++)
        walked.push_back(Text(*it));
    EXPECT_EQ(walked, (Strings{"a", "b", "c"}));
    // end() stands on "c" itself, so it can still be read; one more step makes the iterator
    // invalid.
    it.end();
    EXPECT_EQ(Text(*it), "c");
    it++;
    EXPECT_FALSE(it.valid());
}

TEST(NLinkedListTest, ListsOfPointersLeaveThePointedObjectsAlive) {
    int nTarget = 5;
    {
        // The same address is stored twice and the list dies with this block. Destroying an
        // element drops only the pointer; deleting its target would hit a local variable, and
        // twice.
        NLinkedList<int*> list;
        list.append(&nTarget);
        list.append(&nTarget);
    }
    EXPECT_EQ(nTarget, 5);
}
