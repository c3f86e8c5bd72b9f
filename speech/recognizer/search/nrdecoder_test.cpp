// The configured decoder over a small model set (phones a, b and sil; words aa, ab, ba, sil):
// what each key of its four sections does, the grammar it takes, and the channel estimate it
// carries across grammars and reports as text.
#include "search/nrdecoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/nconfig_sections_test_util.h"
#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "models/nmodelset_test_util.h"
#include "search/tsworddecoder.h"

namespace {

// Every key of the decode section, the grammar section and the dictionary section, with values
// that a decoder takes; the grammar section names no grammar unless one is added.
Sections DecoderSections(ModelSetFiles& files) {
    Sections sections;
    sections.push_back({"am", files.monophoneOptions()});
    sections.push_back(
        {"words", {{"phoneset_file", files.path("phones")}, {"dict_file", files.path("dict")}}});
    sections.push_back({"grammar",
                        {{"acoustic_models", "am"},
                         {"dictionary", "words"},
                         {"wordpenalty", "0.0"},
                         {"lmscale", "1.0"},
                         {"enable_lattice", "0"}}});
    // The two first-pass lengths differ, 7 for later utterances and 30 for the first, so the last
    // line of the channel text tells which one is in force. The prior has two values to match the
    // two dimensions of the model set.
    sections.push_back({"decode",
                        {{"grammar", "grammar"},
                         {"init_histsize", "1000"},
                         {"traceback_interval", "0"},
                         {"nbestsize", "3"},
                         {"nbesttries", "10"},
                         {"prune_margin", "100.0"},
                         {"free_histmem", "false"},
                         {"prepass", "false"},
                         {"postmin", "false"},
                         {"revprune", "100.0"},
                         {"combprune", "100.0"},
                         {"latprune", "100.0"},
                         {"prior_mean", "1.5, -2.0"},
                         {"prior_weight", "4.0"},
                         {"count_decay", "1.0"},
                         {"static_start", "0"},
                         {"static_num", "2"},
                         {"first_pass_frames", "7"},
                         {"initial_first_pass_frames", "30"},
                         {"update_in_second_pass", "true"},
                         {"update_from_start_again", "false"},
                         {"recnorm", "false"}}});
    return sections;
}

// A decoder's files: the model set, the dictionary, and the configuration they make.
struct DecoderFiles {
    // The members are built in the order of their declaration, so `files` exists by the time
    // DecoderSections() asks it for paths. The dictionary is written here, the model files at each
    // initialize().
    explicit DecoderFiles(std::string const& tag) : files(tag), sections(DecoderSections(files)) {
        WriteBytes(files.path("dict"), "aa\ta a\nab\ta b\nba\tb a\nsil\tsil\n");
    }
    ~DecoderFiles() { std::remove(files.path("dict").c_str()); }

    // The decode section set up into `decoder`; the thrown text or "<nothing thrown>".
    std::string initialize(NRDecoder& decoder) {
        // Written at every set-up, so a test can change the contents in files.files or an option
        // in `sections` beforehand and have the change take effect.
        for (auto const& file : files.files)
            WriteBytes(files.path(file.first), file.second);
        const std::string text = ConfigText(sections);
        // Parsing the configuration and setting up the decoder share one guard, so a text returned
        // here can come from either step.
        return ThrownText([&] {
            config.loadString(NString(text.c_str()), NString("."), NString("engine.cfg"));
            decoder.initialize(config.section(NString("decode")), config, false, false);
        });
    }

    ModelSetFiles files;
    Sections sections;
    NConfig config;
};

TEST(NRDecoderTest, EveryKeyOfTheFourSectionsIsRequiredAndReadInOrder) {
    DecoderFiles files("nrdecoder_keys");
    const Sections all = files.sections;
    // The reader's accessor of each key, as the decoder reads it.
    std::map<std::string, std::string> accessor = {{"wordpenalty", "fOpt"},
                                                   {"lmscale", "fOpt"},
                                                   {"enable_lattice", "iOpt"},
                                                   {"init_histsize", "iOpt"},
                                                   {"traceback_interval", "iOpt"},
                                                   {"nbestsize", "iOpt"},
                                                   {"nbesttries", "iOpt"},
                                                   {"prune_margin", "fOpt"},
                                                   {"free_histmem", "bOpt"},
                                                   {"prepass", "bOpt"},
                                                   {"postmin", "bOpt"},
                                                   {"revprune", "fOpt"},
                                                   {"combprune", "fOpt"},
                                                   {"latprune", "fOpt"},
                                                   {"prior_weight", "fOpt"},
                                                   {"count_decay", "fOpt"},
                                                   {"static_start", "iOpt"},
                                                   {"static_num", "iOpt"},
                                                   {"first_pass_frames", "iOpt"},
                                                   {"initial_first_pass_frames", "iOpt"},
                                                   {"update_in_second_pass", "bOpt"},
                                                   {"update_from_start_again", "bOpt"},
                                                   {"recnorm", "bOpt"}};
    // Each key of these sections is taken out in turn while the others stay, so the error must
    // name exactly that key, its section and the accessor that asked for it.
    for (std::string name : {"decode", "grammar", "words"})
        for (auto const& option : Section(files.sections, name)) {
            SCOPED_TRACE(name + "." + option.first);
            DecoderFiles missing("nrdecoder_key");
            missing.sections = all;
            // The last argument drops the key instead of giving it a value.
            Set(missing.sections, name, option.first, "", true);
            NRDecoder decoder;
            // A key that is not in the table is read as a string, so its error names sOpt.
            const auto found = accessor.find(option.first);
            EXPECT_EQ(missing.initialize(decoder),
                      "NConfigSection::" + (found == accessor.end() ? "sOpt" : found->second) +
                          "() - Option '" + option.first + "' not found in section '" + name + "'");
        }
    // With two keys missing, the one read first is named: the grammar section before the decode
    // section's own keys, those in their order.
    struct Pair {
        std::string first, second, named;
    };
    // In the first row recnorm and init_histsize are both gone; initialize() asks for
    // init_histsize long before recnorm, so that is the name expected. In the second, lmscale
    // belongs to the grammar section, which is built before prune_margin is read.
    for (Pair const& p : std::vector<Pair>{{"decode.recnorm", "decode.init_histsize", "init_histsize"},
                                           {"decode.prune_margin", "grammar.lmscale", "lmscale"},
                                           {"decode.latprune", "decode.revprune", "revprune"}}) {
        DecoderFiles missing("nrdecoder_pair");
        // Splits at the first dot: "decode.recnorm" becomes the section "decode" and the key
        // "recnorm".
        for (std::string const& key : {p.first, p.second})
            Set(missing.sections, key.substr(0, key.find('.')), key.substr(key.find('.') + 1), "", true);
        NRDecoder decoder;
        EXPECT_NE(missing.initialize(decoder).find("'" + p.named + "'"), std::string::npos) << p.first;
    }
}

TEST(NRDecoderTest, ValuesOfTheWrongKindAndPriorMeansAreRefusedWithTheirTexts) {
    struct Case {
        std::string section, key, value, thrown;
    };
    // Each row changes one option of a working configuration and gives the whole text expected.
    // The errors come from different depths: the option reader, the set-up itself, and the word
    // decoder and its normalisation, which see their values when setGrammar() configures the
    // channel. "YES" is read as true, or the complaint about missing prepass models could not
    // arise.
    const std::vector<Case> cases = {
        {"decode", "prune_margin", "wide",
         "NConfigSection::fOpt() - Cannot extract float from 'wide' option "
         "decode.prune_margin"},
        {"decode", "prepass", "maybe",
         "NConfigSection::bOpt() - Cannot extract bool from 'maybe' option "
         "decode.prepass"},
        {"decode", "nbestsize", "3.5",
         "NConfigSection::iOpt() - Cannot extract integer from '3.5' option "
         "decode.nbestsize"},
        {"decode", "init_histsize", "-1", "TalRec: option decode.init_histsize must not be negative (-1)"},
        {"decode", "grammar", "nowhere", "NConfigSection::section() - Section 'nowhere' not found"},
        {"decode", "prior_mean", "1.0 2.0 3.0",
         "TalRec: incorrect dimensions 3 for prior mean (should be 2)"},
        {"decode", "prior_mean", "1.0", "TalRec: incorrect dimensions 1 for prior mean (should be 2)"},
        {"decode", "prior_mean", "1.0,x", "TalRec: cannot parse float from prior mean value"},
        // Runs of commas and white space separate the values.
        {"decode", "prior_mean", ",1.0 ,\t-2e-1,,", "<nothing thrown>"},
        {"decode", "prepass", "YES",
         "TSWordDecoder::enablePrepass() - no prepass acoustic models available in acoustic models"},
        // The normalisation against the model means cannot be had from fixed-point models.
        {"decode", "recnorm", "true",
         "TalRec: recognition-based channel normalisation (decode.recnorm) needs float acoustic models, and "
         "the models of grammar section 'grammar' are fixed point"},
        {"decode", "update_from_start_again", "true",
         "TSWordDecoder::setChannelNormalisation() - cannot update from start in 2nd pass if there is no "
         "update "
         "in 2nd pass!"},
        {"decode", "count_decay", "1.5",
         "NCepstralNorm::configure() - count decay must be between 0.0 and 1.0"},
        {"decode", "prior_weight", "-1", "NCepstralNorm::reset() - prior weight must be a +ve value"},
        {"decode", "prune_margin", "-1", "TSWordDecoder::setPruneMargin() - prune margin must be +ve"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key + " = " + c.value);
        DecoderFiles files("nrdecoder_values");
        Set(files.sections, c.section, c.key, c.value);
        // The decoder's own checks need a grammar to build the decoder on.
        Set(files.sections, "grammar", "grammar_string", "aa");
        // The refusal needs both options: updating from the start is turned down just when the
        // second pass does no update, and the base configuration has that update on.
        if (c.key == "update_from_start_again")
            Set(files.sections, "decode", "update_in_second_pass", "false");
        NRDecoder decoder;
        EXPECT_EQ(files.initialize(decoder), c.thrown);
    }
}

TEST(NRDecoderTest, AGrammarOfTheConfigurationIsFixedAndTheRunningDecoderStays) {
    struct Case {
        std::string key, value;
    };
    // Two grammars that build, with and without a prefix, and two that name files which do not
    // exist, so their build has to fail inside initialize().
    for (Case const& c : std::vector<Case>{{"grammar_string", "REGEX: aa | ab"},
                                           {"grammar_string", "( aa | ab ) ba"},
                                           {"recnet_file", "missing.pcg"},
                                           {"grammar_file", "missing.net"}}) {
        SCOPED_TRACE(c.key + ": " + c.value);
        DecoderFiles files("nrdecoder_fixed");
        Set(files.sections, "grammar", c.key, c.value);
        NRDecoder decoder;
        const std::string thrown = files.initialize(decoder);
        if (c.key != "grammar_string") {
            // The file's name reaches the network builder behind its prefix.
            EXPECT_NE(thrown.find("missing."), std::string::npos) << thrown;
            // setGrammar() hands over the new decoder as its last step, so a build that threw
            // leaves none behind.
            EXPECT_EQ(ThrownText([&] { decoder.decoder(); }), "TalRec: no grammar set");
            continue;
        }
        ASSERT_EQ(thrown, "<nothing thrown>");
        // The address is kept to show that the refused call below did not rebuild anything: the
        // fixed-grammar check comes before the old decoder is deleted.
        TSWordDecoder* running = &decoder.decoder();
        EXPECT_EQ(ThrownText([&] { decoder.setGrammar(NString("REGEX: ba")); }),
                  "TalRec: cannot set grammar for fixed grammar recognizer");
        EXPECT_EQ(&decoder.decoder(), running);
    }
}

TEST(NRDecoderTest, GrammarTextsAreBuiltByTheirPrefixes) {
    // The weighted form wants a weight after every alternative bar; the plain form takes the
    // weight for a word, which the dictionary does not hold.
    struct Case {
        std::string grammar;
        bool built;
    };
    const std::vector<Case> cases = {
        {"aa | ab", true},
        {"REGEX: aa | ab", true},
        {"WREGEX: aa | ab", false},
        {"WREGEX: aa | -1.0 ab", true},
        {"REGEX: aa | -1.0 ab", false},
        {"aa | -1.0 ab", false},
        {"SLFFILE: missing.net", false},
        {"PCGFILE: missing.pcg", false},
    };
    // One decoder takes the rows in turn, so the fourth row also shows that a grammar can be built
    // after the third has failed and left no decoder.
    DecoderFiles files("nrdecoder_prefixes");
    NRDecoder decoder;
    ASSERT_EQ(files.initialize(decoder), "<nothing thrown>");
    // The configuration names no grammar, so the set-up succeeds but there is nothing to search
    // yet.
    EXPECT_EQ(ThrownText([&] { decoder.decoder(); }), "TalRec: no grammar set");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.grammar);
        const std::string thrown = ThrownText([&] { decoder.setGrammar(NString(c.grammar.c_str())); });
        EXPECT_EQ(thrown == "<nothing thrown>", c.built) << thrown;
        // A grammar that fails leaves no decoder behind until the next one is built.
        EXPECT_EQ(ThrownText([&] { decoder.decoder(); }) == "TalRec: no grammar set", !c.built);
    }
    // The loop checks just whether a text is refused; this one failure is compared word for word.
    EXPECT_EQ(ThrownText([&] { decoder.setGrammar(NString("WREGEX: aa | ab")); }),
              "TSRecognitionNetwork::setForcedRegex() - failed to parse regular expression");
}

// Three coefficients, so that the channel text of the example can be shown.
void UseThreeCoefficients(ModelSetFiles& files) {
    Fixture model;
    model.paramQ = {3, 4, 4};
    model.shifts = {0, 1, 1};
    // Nine Gaussians and nine mixtures of one component each, mixture m using Gaussian m. For m =
    // 4 the Gaussian is -40, {4, -4, 4}, {24, 26, 25}.
    for (unsigned int m = 0; m < 9; ++m) {
        const int v = static_cast<int>(m);
        model.gaussians.push_back({-10 * v, {v, -v, v}, {20 + v, 30 - v, 25}});
        model.mixtures.push_back({{m, 0}});
    }
    // This replaces the text in memory; it reaches the disk at the next initialize(), so the call
    // has to come before that.
    files.files["gmm"] = model.text();
}

TEST(NRDecoderTest, TheChannelTextHoldsMeanWeightAndFirstPassWithAndWithoutADecoder) {
    // Without a grammar the text is made from the saved mean and weight, with one from the
    // decoder's own estimate. Both must read the same until a text is set.
    for (bool grammar : {false, true}) {
        SCOPED_TRACE(grammar ? "fixed grammar" : "no grammar");
        DecoderFiles files("nrdecoder_text");
        UseThreeCoefficients(files.files);
        // The prior needs three values now, as many as the models have dimensions, or the set-up
        // would refuse it. Blanks separate them as well as commas do.
        Set(files.sections, "decode", "prior_mean", "1 -0.5 0");
        Set(files.sections, "decode", "prior_weight", "12.25");
        Set(files.sections, "decode", "static_num", "3");
        if (grammar)
            Set(files.sections, "grammar", "grammar_string", "aa");
        NRDecoder decoder;
        ASSERT_EQ(files.initialize(decoder), "<nothing thrown>");
        // A fresh set-up reports the prior as it was configured, with initial_first_pass_frames,
        // 30, as the first pass.
        EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "1.00,-0.50,0.00\n12.25\n30");
        // Later utterances have the shorter first pass; the channel carries over.
        decoder.setNormalChannelNormalisation();
        // Just the last line changes, to first_pass_frames, 7: the estimate is applied again as it
        // stands.
        EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "1.00,-0.50,0.00\n12.25\n7");
        decoder.setFirstUtteranceChannelNormalisation();
        // The way back works too: the first pass is 30 again over the same mean and weight.
        EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "1.00,-0.50,0.00\n12.25\n30");
        // Empty lines do not count, so this text has three lines: the means, 2.5 and 12. 0.125
        // lies exactly halfway between two printed values and comes out as 0.12, the even one,
        // while -3.333 is simply shortened to -3.33.
        decoder.setChannelNormalisation(NString("\n\n0.125,2,-3.333\n\n2.5\n12\n"));
        // Without a decoder the text's first pass is the current one; a decoder takes it for its
        // own first pass and the current one stays.
        EXPECT_EQ(std::string(decoder.getChannelNormalisation()),
                  grammar ? "0.12,2.00,-3.33\n2.50\n30" : "0.12,2.00,-3.33\n2.50\n12");
        // The reset goes back to the configured values, not to what was in force before the text
        // was set, and in both cases the first pass is 30 again.
        decoder.resetChannelNormalisation();
        EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "1.00,-0.50,0.00\n12.25\n30");
    }
}

TEST(NRDecoderTest, MisshapenChannelTextsAreRefusedAndChangeNothing) {
    struct Case {
        std::string text, thrown;
    };
    // The number of lines is checked before the number of means: "1,2,3" has its three lines and
    // fails on three means for two dimensions, as "1" does with one. The empty text counts as 0
    // lines, not as one empty line.
    const std::vector<Case> cases = {
        {"1,2\n3", "TalRec: Incorrect channel normalisation format used (# lines=2)"},
        {"1,2\n3\n4\n5", "TalRec: Incorrect channel normalisation format used (# lines=4)"},
        {"", "TalRec: Incorrect channel normalisation format used (# lines=0)"},
        {"1,2,3\n3\n4", "TalRec: Incorrect channel normalisation format used. (# means != 2)"},
        {"1\n3\n4\n", "TalRec: Incorrect channel normalisation format used. (# means != 2)"},
        // The values are read leniently: what has no leading number reads as 0.
        {"1,x\n3.5y\nz\n", "<nothing thrown>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row starts from a new decoder without a grammar, so what one text sets cannot reach
        // the next row.
        DecoderFiles files("nrdecoder_badtext");
        NRDecoder decoder;
        ASSERT_EQ(files.initialize(decoder), "<nothing thrown>");
        EXPECT_EQ(ThrownText([&] { decoder.setChannelNormalisation(NString(c.text.c_str())); }), c.thrown);
        // The accepted row reads "1,x" as 1 and 0, "3.5y" as 3.5 and "z" as 0. After a refusal the
        // configured channel must still be there, because both checks come before the first member
        // is written.
        EXPECT_EQ(std::string(decoder.getChannelNormalisation()),
                  c.thrown == "<nothing thrown>" ? "1.00,0.00\n3.50\n0" : "1.50,-2.00\n4.00\n30");
    }
}

TEST(NRDecoderTest, TheChannelIsCarriedIntoEveryNewGrammar) {
    DecoderFiles files("nrdecoder_carry");
    NRDecoder decoder;
    ASSERT_EQ(files.initialize(decoder), "<nothing thrown>");
    // Set while no grammar is loaded: the next decoder starts with it.
    decoder.setChannelNormalisation(NString("0.5,0.25\n9\n11"));
    decoder.setGrammar(NString("aa | ab"));
    // There was no decoder to ask when the grammar was set, so the values come from the saved pair
    // and the current first pass of 11.
    EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "0.50,0.25\n9.00\n11");
    // This time the estimate travels through the old decoder: it is read out before that decoder
    // is deleted and handed to the new one. No frames were decoded, so the numbers do not move.
    decoder.setGrammar(NString("ba"));
    EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "0.50,0.25\n9.00\n11");
    // A grammar that fails keeps the channel for the one after it.
    EXPECT_NE(ThrownText([&] { decoder.setGrammar(NString("zz")); }), "<nothing thrown>");
    // The failed grammar has already cost the old decoder, so this text comes from the pair saved
    // just before the deletion.
    EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "0.50,0.25\n9.00\n11");
    decoder.setGrammar(NString("aa"));
    EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "0.50,0.25\n9.00\n11");
    // The reset goes to the running decoder and not to the saved pair; the next setGrammar() reads
    // the prior back from that decoder, so "ab" starts with it.
    decoder.resetChannelNormalisation();
    decoder.setGrammar(NString("ab"));
    EXPECT_EQ(std::string(decoder.getChannelNormalisation()), "1.50,-2.00\n4.00\n30");
}

}  // namespace

namespace {

// Frames on the means of the three states of "a" (mixtures 0, 1, 2), two frames each, `words`
// times over.
void FeedWordsOfA(TSWordDecoder& decoder, unsigned int words) {
    // With `words` at 2 this pushes 2 * 3 * 2 = 12 frames, in the order (0, 0), (0, 0), (1, -1),
    // (1, -1), (2, -2), (2, -2), then the same again.
    for (unsigned int w = 0; w < words; ++w)
        for (int state = 0; state < 3; ++state)
            for (int f = 0; f < 2; ++f) {
                NFrame frame;
                frame.resize(2);
                frame[0] = static_cast<float>(state);
                frame[1] = static_cast<float>(-state);
                decoder.pushFrame(frame);
                // stepFrame() is called until it returns false, so the search has gone as far as
                // it can before the next frame is pushed.
                while (decoder.stepFrame()) {
                }
            }
}

}  // namespace

TEST(NRDecoderTest, TheResultTextIsTheWordsAndScoreOrTheNBestList) {
    // With "0" the result is the best path and its score, with "3" it is the N-best text, so both
    // branches of getResultsString() are taken.
    for (std::string lattice : {"0", "3"}) {
        SCOPED_TRACE("enable_lattice " + lattice);
        DecoderFiles files("nrdecoder_results");
        Set(files.sections, "grammar", "enable_lattice", lattice);
        NRDecoder decoder;
        ASSERT_EQ(files.initialize(decoder), "<nothing thrown>");
        NString out("untouched");
        decoder.getResultsString(out);
        // Without a grammar the string must come back as it went in, not emptied.
        EXPECT_EQ(Text(out), "untouched");
        decoder.setGrammar(NString("aa | ab | ba"));
        // The reference stays good to the end of the loop body, since changing the channel
        // configures the same decoder again; another setGrammar() would delete it.
        TSWordDecoder& words = decoder.decoder();
        words.resetFrameBuffer();
        words.start();
        // Two passes over the states of "a" make the word aa, which the dictionary spells "a a".
        FeedWordsOfA(words, 2);
        words.stop();
        decoder.getResultsString(out);
        const std::string text = Text(out);
        char score[32];
        // Uses the same "%.1f" format and newline as getResultsString(), so the whole text can be
        // compared and not just the words.
        std::snprintf(score, sizeof score, "[%.1f]\n", static_cast<double>(words.score()));
        if (lattice == "0") {
            EXPECT_EQ(text, Text(words.results().getWordList()) + score);
            EXPECT_EQ(text.find("aa"), 0u) << text;
        } else {
            // 3 and 10 are nbestsize and nbesttries of the decode section, which
            // getResultsString() passes on.
            EXPECT_EQ(text, Text(words.results().printNBestList(3, 10, true)));
            EXPECT_NE(text.find("aa"), std::string::npos) << text;
        }
        // The next utterance over the carried channel decodes the same.
        decoder.setNormalChannelNormalisation();
        // The buffer is emptied before the second start, as it was before the first, so the new
        // utterance does not begin with frames of the old one.
        words.resetFrameBuffer();
        words.start();
        FeedWordsOfA(words, 2);
        words.stop();
        NString again;
        decoder.getResultsString(again);
        // The first pass is now 7 frames instead of 30, yet the same 12 frames must give the same
        // text, in the best-path form down to the printed score.
        EXPECT_EQ(Text(again), text);
    }
}
