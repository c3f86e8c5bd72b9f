/*
 * Checks how handles share, own and give up acoustic model sets, using the small files that
 * ModelSetFiles writes. Sharing is seen from outside by comparing the addresses of the sets and
 * counting index entries. The index lives as long as the process, so each count is compared with
 * the one taken at the start and not with zero.
 */
#include "models/nracmod.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"
#include "models/nmodelset_test_util.h"

TEST(NRAcousticModelsTest, HandlesConfiguredAlikeShareOneSet) {
    ModelSetFiles files("racmod_shared");
    const NConfigSection section = files.section();
    const unsigned int before = NRAcousticModelsCacheIndex::entries();
    {
        NRAcousticModels first, second;
        first.initialize(section, true);
        second.initialize(section, true);
        // Equal addresses prove one shared set; equal contents would also be found in two separate
        // loads.
        EXPECT_EQ(&*first, &*second);
        EXPECT_EQ(NRAcousticModelsCacheIndex::entries(), before + 1);
        // Kept to show that releasing one handle neither frees nor reloads the models the other
        // one uses.
        NDistribution const* gmm = first->gmmP();
        first.release();
        // The other handle keeps the set alive and usable.
        EXPECT_EQ(second->gmmP(), gmm);
        EXPECT_EQ(second->gmmP()->size(), 9u);
        // A released handle refuses access even though the set itself is still alive through the
        // other handle.
        EXPECT_EQ(ThrownText([&] { *first; }), "NRAcousticModels::operator*() - models not set");
        second.release();
        EXPECT_EQ(NRAcousticModelsCacheIndex::entries(), before);
        // A fresh handle after the last release loads the set again.
        first.initialize(section, true);
        EXPECT_EQ(first->gmmP()->size(), 9u);
        EXPECT_EQ(NRAcousticModelsCacheIndex::entries(), before + 1);
    }
    // Leaving the block destroyed the handles, and the destructor of the first gave up the last
    // reference.
    EXPECT_EQ(NRAcousticModelsCacheIndex::entries(), before);
}

TEST(NRAcousticModelsTest, HandlesWithoutTheCacheLoadTheirOwnCopies) {
    ModelSetFiles files("racmod_own");
    const NConfigSection section = files.section();
    const unsigned int before = NRAcousticModelsCacheIndex::entries();
    NRAcousticModels first, second;
    first.initialize(section, false);
    second.initialize(section, false);
    // Same section, yet two sets, and neither enters the index.
    EXPECT_NE(&*first, &*second);
    EXPECT_EQ(NRAcousticModelsCacheIndex::entries(), before);
    // Re-initialising the only holder frees the set and loads it again.
    first.initialize(section, false);
    EXPECT_EQ(first->hmmP()->size(), 3u);
}

TEST(NRAcousticModelsTest, SectionsAndLoadFailuresAreRefused) {
    // A case either drops one option from the section or replaces the text of one model file; the
    // unused fields stay empty.
    struct Case {
        std::string removedKey;
        std::string file, text;
        std::string error;
    };
    // The fixture has 9 mixtures, so index 9 is the first one out of range. In the rules case "c"
    // is not among the phones a, b and sil.
    const Case cases[] = {
        {"prepassgmm_ofile", "", "",
         "NConfigSection::sOpt() - Option 'prepassgmm_ofile' not found in section 'am'"},
        {"cgp_file", "", "", "NConfigSection::sOpt() - Option 'cgp_file' not found in section 'am'"},
        {"", "hmm", "a 1 9 2.0\n", "NPhoneHMMArray::read() - Index 9 out of range 0-8 on line 1 of file %s"},
        {"", "cgp", "a a\nb c\n", "NContextRules::read() - c is not a valid hmm reference, in %s line 2"},
    };
    for (Case const& c : cases) {
        ModelSetFiles files("racmod_bad");
        if (!c.file.empty())
            files.files[c.file] = c.text;
        NConfigSection full = files.section();
        NConfigSection section("am");
        const NLinkedList<NString> names = full.optionNames();
        // Copies the options one by one, leaving out the removed key, so that the section lacks
        // the option altogether instead of holding an empty value.
        for (NLinkedList<NString>::NIterator it(names); it.valid(); it++)
            if (Text(*it) != c.removedKey)
                section.setOpt(*it, full.sOpt(*it));
        const unsigned int before = NRAcousticModelsCacheIndex::entries();
        NRAcousticModels handle;
        EXPECT_EQ(files.masked(ThrownText([&] { handle.initialize(section, true); })), c.error);
        // A failed load is never shared, and its set stays unusable.
        EXPECT_EQ(NRAcousticModelsCacheIndex::entries(), before);
        // The two failures leave different states. A missing option throws while the key is
        // computed, before a container exists, so the handle is empty. A bad file throws inside
        // load(), when the handle already holds a container whose models never finished loading.
        if (c.removedKey.empty())
            EXPECT_EQ(ThrownText([&] { handle->gmmP(); }), "TSAcousticModels::gmmP() - models not loaded");
        else
            EXPECT_EQ(ThrownText([&] { handle.operator->(); }),
                      "NRAcousticModels::operator->() - models not set");
    }
}

TEST(NRAcousticModelsTest, KeysJoinNamesAndValuesAsWritten) {
    // Set in the reverse of the key's order, so the result shows that the section's own order does
    // not matter.
    NConfigSection s("am");
    const char* const keys[] = {"cgp_file",  "hmm_file",         "gmm_file",
                                "expansion", "prepassgmm_ofile", "phoneset_file"};
    for (char const* key : keys)
        s.setOpt(key, (std::string("v_") + key).c_str());
    // An empty value still leaves the option's name in the key, directly followed by "expansion".
    s.setOpt("prepassgmm_ofile", "");
    EXPECT_EQ(
        Text(NRAcousticModels::computeUniqueString(s)),
        "phoneset_filev_phoneset_fileprepassgmm_ofileexpansionv_expansiongmm_filev_gmm_filehmm_filev_hmm_file"
        "cgp_filev_cgp_file");
}
