// The grammar-list proxy: the refusals while it holds nothing, the three forms of one list
// answering alike through it (token map, reversed flag, lookups, networks), the disk form's
// batch load, and the deletion of what an owning proxy holds.
#include "networks/ngrammararrayproxy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "networks/ndiskgrammararray.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/nfastgrammararray.h"
#include "networks/nfastgrammarwriter.h"
#include "networks/ngrammararray.h"
#include "networks/nsearchlattice_test_util.h"

namespace {

// One entry of the list, from a network that `build` makes.
template <class Build>
NSearchLattice Entry(char const* name, Build build) {
    NFLogProbNetwork<unsigned short> network;
    network.setScale(1000.0f);
    build(network);
    NSearchLattice lattice(network, 4);
    lattice.name() = name;
    return lattice;
}

// Three lattices of different shapes, so that a network from the wrong entry shows.
NGrammarArray List(Symbols const& symbols) {
    NGrammarArray list(symbols.map);
    list.pushback(Entry("go", FiveNodeExample));
    list.pushback(Entry("home", [](NFLogProbNetwork<unsigned short>& network) { Chain(network, 5, 4); }));
    list.pushback(Entry("up", [](NFLogProbNetwork<unsigned short>& network) { Diamond(network, -300); }));
    return list;
}

// The lattice that the proxy's network for entry i encodes back to.
NString NetworkOf(NGrammarArrayProxy const& proxy, unsigned int i) {
    NFLogProbNetwork<unsigned short> network;
    network.setScale(1.0f);
    proxy.setNetwork(i, network);
    return NSearchLattice(network, proxy.refTokenMap().size()).lattice();
}

TEST(GrammarArrayProxy, RefusesEveryOperationWhileEmpty) {
    NGrammarArrayProxy proxy;
    NFLogProbNetwork<unsigned short> network;
    EXPECT_FALSE(proxy.isSet());
    EXPECT_EQ(ThrownText([&] { proxy.refTokenMap(); }),
              "NGrammarArrayProxy::refTokenMap() - objects not set");
    EXPECT_EQ(ThrownText([&] { proxy.reversed(); }), "NGrammarArrayProxy::reversed() - objects not set");
    EXPECT_EQ(ThrownText([&] { proxy.fillCache(NArray<NString>()); }),
              "NGrammarArrayProxy::fillCache() - objects not set");
    EXPECT_EQ(ThrownText([&] { proxy("go"); }), "NGrammarArrayProxy::operator()() - objects not set");
    EXPECT_EQ(ThrownText([&] { proxy.setNetwork(0, network); }),
              "NGrammarArrayProxy::name() - objects not set");
    NDiskGrammarArray closed;
    proxy.set(&closed, false);
    EXPECT_EQ(ThrownText([&] { proxy.reversed(); }),
              "NDiskPatternArray<TYPE>::reversed() - disk grammar not open");
}

TEST(GrammarArrayProxy, TheThreeFormsOfOneListAnswerAlike) {
    Symbols symbols(4);
    NGrammarArray normal = List(symbols);
    ScratchFile diskFile("proxy_list.dgml");
    ScratchFile fastFile("proxy_list.fgml");
    NDiskGrammarWriter().write(normal, diskFile.name());
    WriteFastGrammarList(normal, fastFile.name());
    NDiskGrammarArray disk;
    disk.setCacheSize(2);
    disk.open(diskFile.name());
    NFastGrammarArray fast;
    fast.read(fastFile.name());

    NGrammarArrayProxy proxies[3];
    proxies[0].set(&normal, false);
    proxies[1].set(&disk, false);
    proxies[2].set(&fast, false);
    NArray<NString> names(3);
    for (unsigned int i = 0; i < 3; ++i)
        names[i] = normal[i].name();
    for (NGrammarArrayProxy const& proxy : proxies) {
        proxy.fillCache(names);
        EXPECT_TRUE(proxy.refTokenMap() == symbols.map);
        EXPECT_FALSE(proxy.reversed());
        EXPECT_EQ(proxy("absent"), 0xFFFFFFFFu);
        for (unsigned int i = 0; i < normal.size(); ++i) {
            EXPECT_EQ(proxy(normal[i].name()), i);
            EXPECT_EQ(Bytes(NetworkOf(proxy, i)), Bytes(NetworkOf(proxies[0], i))) << i;
        }
    }
    // The batch load read every record once; the lookups and networks after it read none.
    EXPECT_EQ(disk.recordReads(), 3u);
}

// Counts its deletions, to show what an owning proxy frees.
struct CountedList : NFastGrammarArray {
    explicit CountedList(int& deaths) : m_deaths(deaths) {}
    ~CountedList() override { ++m_deaths; }
    int& m_deaths;
};

TEST(GrammarArrayProxy, AnOwningProxyDeletesWhatItIsGivenNoOtherDoes) {
    int deaths = 0;
    {
        NGrammarArrayProxy proxy;
        proxy.set(new CountedList(deaths), true);
        CountedList kept(deaths);
        proxy.set(&kept, false);
        EXPECT_EQ(deaths, 1);
        proxy.set(&kept, false);
        proxy.set(new CountedList(deaths), true);
        EXPECT_EQ(deaths, 1);
        NGrammarArray normal;
        proxy.set(&normal, false);
        EXPECT_EQ(deaths, 2);
        proxy.set(new CountedList(deaths), true);
    }
    // The last owned list went with the proxy, and the kept one with its scope.
    EXPECT_EQ(deaths, 4);
}

}  // namespace
