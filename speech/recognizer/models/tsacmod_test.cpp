/*
 * Runs the model set loader on small generated files and compares the exact error texts, with file
 * paths masked where they vary. A helper performs the whole loading sequence and returns what was
 * thrown, so a case is just a replaced file and an expected text. The other tests cover the order
 * of the steps, the expansion names and the sharing of one mixture set between prepass and main
 * use.
 */
#include "models/tsacmod.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nerror_test_util.h"
#include "models/nmodelset_test_util.h"

namespace {

// Loads the set in the fixed order; the thrown text with file paths masked.
std::string Load(TSAcousticModels& set, ModelSetFiles& files, std::string const& prepass = "",
                 std::string const& expansion = "TRIPHONE") {
    const NConfigSection s = files.section(prepass);
    // The first step that throws ends the sequence, so the text returned belongs to the earliest
    // failure.
    return files.masked(ThrownText([&] {
        set.loadPhoneSet(s.sOpt("phoneset_file"));
        if (!prepass.empty())
            set.loadPrepassAcousticModels(s.sOpt("prepassgmm_ofile"));
        set.setDefaultExpansion(expansion.c_str());
        set.loadAcousticModels(s.sOpt("gmm_file"), s.sOpt("hmm_file"), s.sOpt("cgp_file"));
    }));
}

}  // namespace

// Starts from a complete file set in each case and replaces at most one file, so the expected
// error can only come from that replacement.
TEST(TSAcousticModelsTest, ConsistencyChecksRefuseBrokenSets) {
    struct Case {
        std::string file, text;  // the file replaced, and its text
        std::string prepass;     // the prepass file, when one is loaded
        std::string error;
    };
    // In the first HMM line, 3 states are followed by pairs of mixture index and duration; the
    // third pair names mixture 9, while the 9 mixtures end at 8. The rules cases fail on a phone
    // and on an HMM that do not exist, and the last one sets a prepass of 8 mixtures against 9.
    const Case cases[] = {
        {"", "", "", "<nothing thrown>"},
        {"hmm", "a 3 0 2.0 1 2.0 9 2.0\n", "",
         "NPhoneHMMArray::read() - Index 9 out of range 0-8 on line 1 of file %s"},
        {"hmm", "a 1 0 1.0\n", "",
         "NPhoneHMMArray::read() - Duration 1.000000 less than or equal to 1.0 on line 1 of file %s"},
        {"cgp", "a a\nc b\n", "", "NTokenMap::operator[] - map does not contain c"},
        {"cgp", "a a\nb bb\n", "", "NContextRules::read() - bb is not a valid hmm reference, in %s line 2"},
        {"", "", "gmm", "<nothing thrown>"},
        {"pre", ModelSetFiles("pre", 8).files["gmm"], "pre",
         "TSAcousticModels::loadAcousticModels() - Prepass and main acoustic model sizes are different"},
    };
    for (Case const& c : cases) {
        ModelSetFiles files("acmod");
        if (!c.file.empty())
            files.files[c.file] = c.text;
        TSAcousticModels set;
        EXPECT_EQ(Load(set, files, c.prepass), c.error) << c.file << ": " << c.text;
        // The phone set did load in these cases, yet the getters depend on the final step alone.
        if (c.error != "<nothing thrown>") {
            // A set whose loading failed stays unusable.
            EXPECT_EQ(ThrownText([&] { set.gmmP(); }), "TSAcousticModels::gmmP() - models not loaded");
            EXPECT_EQ(ThrownText([&] { set.hmmP(); }), "TSAcousticModels::hmmP() - models not loaded");
        }
    }
}

// Uses one object throughout: each refused call leaves it fit for the next step, so the loading
// still succeeds after the early errors.
TEST(TSAcousticModelsTest, StepsRunInOrderAndOnce) {
    ModelSetFiles files("acmod_order");
    TSAcousticModels set;
    const NConfigSection s = files.section();
    EXPECT_EQ(ThrownText([&] { set.pregmmP(); }), "TSAcousticModels::pregmmP() - models not loaded");
    EXPECT_EQ(ThrownText([&] { set.phoneSetP(); }), "TSAcousticModels::phoneSetP() - models not loaded");
    EXPECT_EQ(ThrownText([&] {
                  set.loadAcousticModels(s.sOpt("gmm_file"), s.sOpt("hmm_file"), s.sOpt("cgp_file"));
              }),
              "TSAcousticModels::loadAcousticModels() - phoneset not loaded");
    EXPECT_EQ(ThrownText([&] { set.loadPrepassAcousticModels(s.sOpt("gmm_file")); }),
              "TSAcousticModels::loadPrepassAcousticModels() - phoneset not loaded");
    set.loadPhoneSet(s.sOpt("phoneset_file"));
    EXPECT_EQ(ThrownText([&] { set.loadPhoneSet(s.sOpt("phoneset_file")); }),
              "TSAcousticModels::loadPhoneSet() - phoneset already loaded");
    // Lower case is enough to make a name unknown; the refusal leaves the expansion open to be set
    // below.
    EXPECT_EQ(ThrownText([&] { set.setDefaultExpansion("tri"); }),
              "TSAcousticModels::setDefaultExpansion() - unknown expansion type tri");
    set.setDefaultExpansion("MONO");
    set.loadAcousticModels(s.sOpt("gmm_file"), s.sOpt("hmm_file"), s.sOpt("cgp_file"));
    // Null is the regular answer once loading is complete without a prepass, unlike the throw
    // expected before loading.
    EXPECT_EQ(set.pregmmP(), nullptr);
    EXPECT_EQ(set.gmmP()->size(), 9u);
    EXPECT_EQ(set.cgpP()->defaultExpansion(), MONOPHONE);
    EXPECT_EQ(set.cgpP()->hmmIndex(0, 2, 1), 2u);
    // "TRI" is a known name, so this refusal comes from the loaded state and not from the lookup.
    EXPECT_EQ(ThrownText([&] { set.setDefaultExpansion("TRI"); }),
              "TSAcousticModels::setDefaultExpansion() - models already loaded");
    EXPECT_EQ(ThrownText([&] {
                  set.loadAcousticModels(s.sOpt("gmm_file"), s.sOpt("hmm_file"), s.sOpt("cgp_file"));
              }),
              "TSAcousticModels::loadAcousticModels() - models already loaded");
    // No prepass was ever loaded here; the message shows that the loaded state is tested before
    // the other conditions.
    EXPECT_EQ(ThrownText([&] { set.loadPrepassAcousticModels(s.sOpt("gmm_file")); }),
              "TSAcousticModels::loadPrepassAcousticModels() - models already loaded");
}

TEST(TSAcousticModelsTest, ExpansionNamesAreExact) {
    const std::pair<std::string, NExpansionType> names[] = {
        {"MONOPHONE", MONOPHONE},       {"MONO", MONOPHONE},
        {"LEFTBIPHONE", LEFTBIPHONE},   {"LEFTBI", LEFTBIPHONE},
        {"RIGHTBIPHONE", RIGHTBIPHONE}, {"RIGHTBI", RIGHTBIPHONE},
        {"TRIPHONE", TRIPHONE},         {"TRI", TRIPHONE},
    };
    // Each name needs a fresh set, because a loaded one refuses a new expansion.
    for (auto const& name : names) {
        ModelSetFiles files("acmod_expansion");
        TSAcousticModels set;
        ASSERT_EQ(Load(set, files, "", name.first), "<nothing thrown>");
        EXPECT_EQ(set.cgpP()->defaultExpansion(), name.second) << name.first;
    }
}

// Passing "gmm" as the prepass makes both settings name the same file, which leads the loader to
// reuse the prepass object.
TEST(TSAcousticModelsTest, MainFileNamedAsPrepassIsReadOnce) {
    ModelSetFiles files("acmod_shared");
    TSAcousticModels set;
    ASSERT_EQ(Load(set, files, "gmm"), "<nothing thrown>");
    // Equal addresses prove the sharing; two separate reads would give equal contents at different
    // addresses.
    EXPECT_EQ(set.gmmP(), set.pregmmP());
    // Two null pointers would also compare equal, so this rules them out.
    EXPECT_NE(set.gmmP(), nullptr);
}
