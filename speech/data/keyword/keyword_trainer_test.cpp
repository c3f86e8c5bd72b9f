// The trainer on a tiny made-up corpus: two keywords whose frames follow their own patterns, other
// speech and silence around them. The models it writes load, find each keyword with its index
// and ignore the other speech, and two trainings give the same bytes.
#include "keyword_trainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include "keyword/kws_am.h"

#include "keyword/kws_test_models.h"
#include "keyword_spotting.h"

namespace {

using namespace OSAC;

// Silence frames near 0; a keyword's frames walk through its own values on value `k`; other
// speech jumps at random over the first values.
SFeatures Utterance(int32_t label, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    SFeatures f;
    f.label = label;
    f.speechFrom = 40;
    const int32_t speech = label >= 0 ? 48 : 60;
    f.speechTo = f.speechFrom + speech;
    f.frames = f.speechTo + 60;
    f.speechToSample = static_cast<size_t>(f.speechTo) * KWT_SHIFT;
    for (int32_t t = 0; t < f.frames; ++t) {
        std::vector<float> frame(KWT_VALUES);
        for (float& v : frame)
            v = noise(random);
        if (t >= f.speechFrom && t < f.speechTo) {
            const int32_t step = (t - f.speechFrom) * 6 / speech;
            if (label >= 0)
                frame[label] += 4.0f + 2.0f * static_cast<float>(step);
            else
                frame[random() % 4] += 6.0f;
        }
        f.values.insert(f.values.end(), frame.begin(), frame.end());
    }
    return f;
}

std::vector<SFeatures> Corpus(uint32_t seed) {
    std::vector<SFeatures> corpus;
    for (int32_t i = 0; i < 12; ++i)
        for (int32_t label : {0, 1, KWT_OTHER_SPEECH})
            corpus.push_back(Utterance(label, seed + static_cast<uint32_t>(3 * i + label + 1)));
    return corpus;
}

class KeywordTrainer : public testing::Test {
protected:
    // Trains on the corpus and writes the float model, the tree and a set-up into the folder.
    void Write(const CKwsTempDir& dir, const std::vector<SFeatures>& corpus, bool silencePause = false) {
        SKeywordTraining options;
        options.keywords = 2;
        options.silencePause = silencePause;
        SKeywordModels models;
        std::string error;
        ASSERT_TRUE(TrainKeywordModels(corpus, options, &models, &error)) << error;
        dir.Write("am.bin", KWS_AmFileBytes(KeywordAmFile(models, KWS_AM_FLOAT, 4.0, 5)));
        dir.Write("tree.bin", KWS_TreeFileBytes(KeywordTreeFile(models, {"zero", "one"})));
        std::ofstream(dir.File("setup.txt")) << "Sensitivity: 0\nAM: am.bin\nTREE: tree.bin\n";
    }
    // Trains, then spots a new corpus: the keywords found with their index, the other speech not.
    void FindAndIgnore(bool silencePause);
};

TEST_F(KeywordTrainer, TrainedModelsFindTheirKeywordsAndIgnoreOtherSpeech) {
    // Pause states trained on the frames after the phrase, or the silence filler's pdf.
    for (bool silencePause : {false, true}) {
        SCOPED_TRACE(silencePause ? "silence pause" : "trained pause");
        FindAndIgnore(silencePause);
    }
}

TEST_F(KeywordTrainer, ASilencePauseEndsEachKeywordInNodesOfTheSilencePdf) {
    SKeywordTraining options;
    options.keywords = 2;
    options.silencePause = true;
    options.pauseFrames = 12;
    SKeywordModels models;
    std::string error;
    ASSERT_TRUE(TrainKeywordModels(Corpus(1), options, &models, &error)) << error;
    // Silence is the first filler, one pdf; the keywords' own states never use it.
    ASSERT_GT(models.words.size(), 3u);
    ASSERT_EQ(models.words[2].size(), 1u);
    EXPECT_EQ(models.pdfs[models.silencePdf].m_components.size(), 4u);
    EXPECT_EQ(models.words[2][0], models.silencePdf);
    EXPECT_EQ(models.pauseNodes, (std::vector<int32_t>{12, 12}));
    const SKwsTreeFile tree = KeywordTreeFile(models, {"zero", "one"});
    size_t node = 0;
    for (size_t w = 0; w < 2; ++w) {
        const size_t states = models.words[w].size() * static_cast<size_t>(models.nodesPerState);
        for (size_t i = 0; i < states; ++i, ++node)
            EXPECT_NE(tree.labels[node], models.silencePdf) << "keyword " << w << " node " << i;
        for (int32_t i = 0; i < models.pauseNodes[w]; ++i, ++node)
            EXPECT_EQ(tree.labels[node], models.silencePdf) << "keyword " << w << " pause " << i;
        EXPECT_EQ(tree.labels[node++], tree.wordBase + w) << "keyword " << w;
    }
}

void KeywordTrainer::FindAndIgnore(bool silencePause) {
    CKwsTempDir dir;
    Write(dir, Corpus(1), silencePause);
    const std::string root = dir.Path();
    _QVK_InitParam param{};
    param.sampleRate = 16000;
    param.word2 = 1;
    param.root = root.c_str();
    param.setupFile = "setup.txt";
    QVK_SetMessageStream(stderr);
    QVK_HANDLE handle = nullptr;
    ASSERT_EQ(QVK_Create("0.4", &param, &handle), QVK_OK);
    SSpotScore score;
    for (const SFeatures& f : Corpus(1000))
        ScoreUtterance(f, SpotFrames(handle, f), &score);
    EXPECT_EQ(score.keywords, 24);
    EXPECT_GE(score.found, 22);
    EXPECT_LE(score.falseAlarms, 1);
    EXPECT_EQ(QVK_Destroy(handle), QVK_OK);
}

TEST_F(KeywordTrainer, TwoTrainingsGiveTheSameBytes) {
    CKwsTempDir a;
    CKwsTempDir b;
    Write(a, Corpus(1));
    Write(b, Corpus(1));
    for (const char* name : {"am.bin", "tree.bin"}) {
        std::ifstream x(a.File(name), std::ios::binary);
        std::ifstream y(b.File(name), std::ios::binary);
        const std::string bx((std::istreambuf_iterator<char>(x)), std::istreambuf_iterator<char>());
        const std::string by((std::istreambuf_iterator<char>(y)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(bx.empty()) << name;
        EXPECT_EQ(bx, by) << name;
    }
}

// Every pdf's distance to one frame, from the model written with the credits.
std::vector<int64_t> Distances(const SKeywordModels& models, const std::vector<float>& frame,
                               int32_t type = KWS_AM_FLOAT) {
    CKwsTempDir dir;
    const std::string path = dir.Write("am.bin", KWS_AmFileBytes(KeywordAmFile(models, type, 4.0, 5)));
    const KWS_ModelParam param = KWS_TestParam(path);
    std::vector<int64_t> distances;
    if (KWS_AM_Open(&param) != 0)
        return distances;
    std::vector<int32_t> values;
    for (float v : frame)
        values.push_back(static_cast<int32_t>(v * 65535.0f));
    KWS_AM_SetCurrentFrameFeature(values.data());
    for (uint32_t pdf = 0; pdf < KWS_AM_GetPdfN(); ++pdf)
        distances.push_back(KWS_AM_GetAcousticScore(pdf));
    KWS_AM_Close();
    return distances;
}

TEST_F(KeywordTrainer, ACreditLowersTheDistancesOfItsKeywordOnly) {
    SKeywordTraining options;
    options.keywords = 2;
    SKeywordModels models;
    std::string error;
    const std::vector<SFeatures> corpus = Corpus(1);
    ASSERT_TRUE(TrainKeywordModels(corpus, options, &models, &error)) << error;
    const std::vector<float> frame(corpus[0].Frame(50), corpus[0].Frame(50) + KWT_VALUES);
    const std::vector<int64_t> plain = Distances(models, frame);
    models.credits = {6.0, 0.0};
    const std::vector<int64_t> credited = Distances(models, frame);
    ASSERT_EQ(plain.size(), models.pdfs.size());
    ASSERT_EQ(credited.size(), plain.size());
    // One offset lifts every pdf alike; against the last filler the credit shows whole, give or
    // take the rounding of both distances.
    const size_t filler = plain.size() - 1;
    for (size_t w = 0; w < 2; ++w)
        for (uint16_t pdf : models.words[w]) {
            const int64_t change = (credited[pdf] - credited[filler]) - (plain[pdf] - plain[filler]);
            EXPECT_NEAR(static_cast<double>(change), w == 0 ? -6.0 : 0.0, 2.0)
                << "keyword " << w << " pdf " << pdf;
        }
}

TEST_F(KeywordTrainer, TheFixedPointModelScoresFramesOfItsTrainingAsTheFloatOneDoes) {
    // Digital silence (every value exactly 0) and loud speech in one value, as a quiet room gives
    // them: a mixture of the silence has no spread at all, and a frame of the speech lies far
    // from every mixture. The fixed-point scorer takes each pdf's closest mixture and stops at
    // 1,000,000 of its own units (its weights rounded to 16 bits, it scores near pdfs less
    // exactly), but a pdf far from the frame must stay far there. At the least floor alone, the
    // silence mixture's weight times such a frame's square distance leaves 32 bits, and the
    // distance wraps; a floor that follows each value's spread keeps it inside. A pdf of fewer
    // mixtures than the model's (there are some here) must not take its padding for a mixture.
    std::vector<SFeatures> corpus = Corpus(1);
    for (SFeatures& f : corpus)
        for (int32_t t = 0; t < f.frames; ++t) {
            float* frame = &f.values[static_cast<size_t>(t) * KWT_VALUES];
            if (t < f.speechFrom || t >= f.speechTo)
                std::fill(frame, frame + KWT_VALUES, 0.0f);
            else
                frame[5] = 100.0f + 150.0f * static_cast<float>((t - f.speechFrom) % 7) / 6.0f;
        }
    constexpr int64_t kStop = 1000000 >> 5;
    for (const double share : {0.0, 0.02}) {
        SKeywordTraining options;
        options.keywords = 2;
        options.relativeVarianceFloor = share;
        SKeywordModels models;
        std::string error;
        ASSERT_TRUE(TrainKeywordModels(corpus, options, &models, &error)) << error;
        int32_t wrong = 0;
        for (size_t u = 0; u < 3; ++u)
            for (int32_t t = corpus[u].speechFrom; t < corpus[u].speechTo; t += 5) {
                const std::vector<float> frame(corpus[u].Frame(t), corpus[u].Frame(t) + KWT_VALUES);
                const std::vector<int64_t> exact = Distances(models, frame);
                const std::vector<int64_t> fixed = Distances(models, frame, KWS_AM_FIXED_POINT);
                ASSERT_EQ(exact.size(), fixed.size());
                for (size_t pdf = 0; pdf < exact.size(); ++pdf)
                    wrong += fixed[pdf] > kStop || (exact[pdf] >= kStop && 2 * fixed[pdf] < kStop);
            }
        if (share == 0.0)
            EXPECT_GT(wrong, 0) << "the fixture no longer leaves 32 bits at the least floor";
        else
            EXPECT_EQ(wrong, 0) << "relative floor " << share;
    }
}

TEST_F(KeywordTrainer, APdfOfFewerMixturesIsPaddedWithMixturesThatNeverWin) {
    // Pdf 0 has four like mixtures, pdf 1 one, all at 0 with variance 1 in every value; a frame
    // 60 away in one value is 7,200 distance units from either (4 x 60^2 / 2, the constants
    // aside, which differ by 4 ln 4 between a mixture of weight 1/4 and one of 1). The padding of
    // pdf 1 must not bring it closer in either model type.
    SDiagonalGaussian g;
    g.weight = 1.0;
    g.mean.assign(KWT_VALUES, 0.0);
    g.variance.assign(KWT_VALUES, 1.0);
    CDiagonalGmm four, one;
    for (int32_t k = 0; k < 4; ++k) {
        four.m_components.push_back(g);
        four.m_components.back().weight = 0.25;
    }
    one.m_components.push_back(g);
    SKeywordModels models;
    models.pdfs = {four, one};
    std::vector<float> frame(KWT_VALUES, 0.0f);
    frame[0] = 60.0f;
    for (const int32_t type : {KWS_AM_FLOAT, KWS_AM_FIXED_POINT}) {
        const std::vector<int64_t> d = Distances(models, frame, type);
        ASSERT_EQ(d.size(), 2u) << type;
        EXPECT_NEAR(static_cast<double>(d[1] - d[0]), 0.0, 4.0 * std::log(4.0) + 1.0)
            << "model type " << type;
    }
}

TEST_F(KeywordTrainer, StatesPlacedOnQuieterCopiesLearnTheNoisyFrames) {
    // The noisy copy of every utterance is its quiet copy moved by one offset: placed where the
    // quiet copy puts them, the keywords' states learn the moved frames, the same mixtures moved.
    SKeywordTraining options;
    options.keywords = 2;
    const std::vector<SFeatures> quiet = Corpus(1);
    std::vector<SFeatures> noisy = quiet;
    const double offset = 3.0;
    for (SFeatures& f : noisy)
        for (float& v : f.values)
            v += static_cast<float>(offset);
    SKeywordModels plain;
    SKeywordModels moved;
    std::string error;
    ASSERT_TRUE(TrainKeywordModels(quiet, options, &plain, &error)) << error;
    ASSERT_TRUE(TrainKeywordModels(noisy, quiet, options, &moved, &error)) << error;
    ASSERT_EQ(moved.words, plain.words);
    for (size_t w = 0; w < 2; ++w)
        for (uint16_t pdf : plain.words[w]) {
            const CDiagonalGmm& a = plain.pdfs[pdf];
            const CDiagonalGmm& b = moved.pdfs[pdf];
            ASSERT_EQ(a.m_components.size(), b.m_components.size()) << "pdf " << pdf;
            for (size_t k = 0; k < a.m_components.size(); ++k)
                for (size_t j = 0; j < a.m_components[k].mean.size(); ++j) {
                    EXPECT_NEAR(b.m_components[k].mean[j], a.m_components[k].mean[j] + offset, 1e-3)
                        << "pdf " << pdf;
                    EXPECT_NEAR(b.m_components[k].variance[j], a.m_components[k].variance[j], 1e-3)
                        << "pdf " << pdf;
                }
        }
    // Copies of the corpus itself place the states as the corpus alone does.
    SKeywordModels same;
    ASSERT_TRUE(TrainKeywordModels(quiet, quiet, options, &same, &error)) << error;
    EXPECT_EQ(KWS_AmFileBytes(KeywordAmFile(same, KWS_AM_FLOAT, 4.0, 5)),
              KWS_AmFileBytes(KeywordAmFile(plain, KWS_AM_FLOAT, 4.0, 5)));
}

TEST_F(KeywordTrainer, CopiesThatDoNotMatchTheCorpusAreRefused) {
    SKeywordTraining options;
    options.keywords = 2;
    const std::vector<SFeatures> corpus = Corpus(1);
    std::vector<SFeatures> fewer(corpus.begin(), corpus.end() - 1);
    SKeywordModels models;
    std::string error;
    EXPECT_FALSE(TrainKeywordModels(corpus, fewer, options, &models, &error));
    EXPECT_FALSE(error.empty());
}

// A made-up recording: a tone that rises through the speech, silence around it.
SRecording ToneRecording(double hertz) {
    SRecording r;
    r.samples.assign(16000, 0);
    r.speechFrom = 3000;
    r.speechTo = 13000;
    r.label = 0;
    for (size_t i = r.speechFrom; i < r.speechTo; ++i)
        r.samples[i] =
            static_cast<int16_t>(8000.0 * std::sin(2 * M_PI * hertz * (1.0 + static_cast<double>(i) / 16000) *
                                                   static_cast<double>(i) / 16000));
    return r;
}

TEST_F(KeywordTrainer, EveryScenesFeaturesAreTheFrontEndsFromAFreshStart) {
    // As kws_run runs the front end once over a file: what an earlier scene left in it must not
    // change a later scene's frames.
    SSceneSettings settings;
    settings.snrDb = 10.0;
    const SScene scene = MakeScene(ToneRecording(300.0), settings);
    const SFeatures first = SceneFeatures(scene, 1);
    settings.snrDb = 30.0;
    settings.seed = 7;
    SceneFeatures(MakeScene(ToneRecording(900.0), settings), 1);
    const SFeatures again = SceneFeatures(scene, 1);
    ASSERT_GT(first.frames, 100);
    ASSERT_EQ(again.frames, first.frames);
    int32_t differing = 0;
    for (size_t i = 0; i < first.values.size(); ++i)
        differing += first.values[i] != again.values[i] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "of " << first.values.size();
}

TEST_F(KeywordTrainer, AReportIsTimedByTheInputTheFrontEndHadTakenForTheFrame) {
    // The listening job has a frame only after four more windows (its deltas and accelerations)
    // and the 400-sample chunk that completes them: 62.5-75 ms after the frame's own window ends.
    SSceneSettings settings;
    const SFeatures f = SceneFeatures(MakeScene(ToneRecording(300.0), settings), 1);
    ASSERT_EQ(f.handedOut.size(), static_cast<size_t>(f.frames));
    for (int32_t t = 0; t < f.frames; ++t) {
        const size_t needed = static_cast<size_t>(t) * KWT_SHIFT + 4 * KWT_SHIFT + 401;
        EXPECT_GE(f.handedOut[static_cast<size_t>(t)], needed) << "frame " << t;
        EXPECT_LT(f.handedOut[static_cast<size_t>(t)], needed + 400) << "frame " << t;
        EXPECT_EQ(f.handedOut[static_cast<size_t>(t)] % 400, 0u) << "frame " << t;
    }
    // Detections whose windows end 0.2 s and 0.28 s after the phrase: the first is reported in
    // time, the second more than 0.3 s after the phrase ended.
    const auto windowEndingAfterPhrase = [&f](double seconds) {
        return static_cast<int32_t>(
            (static_cast<double>(f.speechToSample) + seconds * 16000 - 400.0) / KWT_SHIFT + 0.5);
    };
    struct Case {
        double windowEnd;
        int32_t found;
        int32_t late;
    };
    for (const Case& c : {Case{0.2, 1, 0}, Case{0.28, 0, 1}}) {
        const int32_t frame = windowEndingAfterPhrase(c.windowEnd);
        ASSERT_LT(frame, f.frames);
        SSpotScore score;
        ScoreUtterance(f, {{frame, f.label, 40}}, &score);
        EXPECT_EQ(score.found, c.found) << c.windowEnd;
        EXPECT_EQ(score.late, c.late) << c.windowEnd;
        ASSERT_EQ(score.delays.size(), 1u);
        EXPECT_DOUBLE_EQ(score.delays[0], (static_cast<double>(f.handedOut[static_cast<size_t>(frame)]) -
                                           static_cast<double>(f.speechToSample)) /
                                              16000)
            << c.windowEnd;
    }
}

TEST_F(KeywordTrainer, EveryLostPhraseIsLateAnotherKeywordOrMissed) {
    // Keyword 1's phrase (and other speech) with the detections the spotter might give: each
    // phrase lands in one class; a wrong keyword names which for which.
    SFeatures phrase = Utterance(1, 5);
    // Each frame handed out 75 ms after its window ends, as the front end's lag gives it.
    for (int32_t t = 0; t < phrase.frames; ++t)
        phrase.handedOut.push_back(static_cast<size_t>(t) * KWT_SHIFT + 400 + 1200);
    const SFeatures other = Utterance(KWT_OTHER_SPEECH, 6);
    const int32_t atEnd = phrase.speechTo + 2;  // window ending 0.05 s after the phrase
    const int32_t late = phrase.speechTo + 20;  // 0.275 s after it, reported at 0.35 s
    struct Case {
        const char* name;
        const SFeatures* features;
        std::vector<SDetection> detections;
        int32_t found, late, wrong, missed, falseAlarms, onOthers, confusions;
    };
    const Case cases[] = {
        {"nothing", &phrase, {}, 0, 0, 0, 1, 0, 0, 0},
        {"in time", &phrase, {{atEnd, 1, 40}}, 1, 0, 0, 0, 0, 0, 0},
        {"late", &phrase, {{late, 1, 40}}, 0, 1, 0, 0, 0, 0, 0},
        {"another keyword", &phrase, {{atEnd, 0, 40}}, 0, 0, 1, 0, 1, 0, 1},
        {"another, then its own", &phrase, {{atEnd - 20, 0, 20}, {atEnd, 1, 40}}, 1, 0, 0, 0, 1, 0, 1},
        {"its own twice", &phrase, {{atEnd, 1, 40}, {late, 1, 10}}, 1, 0, 0, 0, 1, 0, 0},
        {"on other speech", &other, {{atEnd, 0, 40}}, 0, 0, 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SSpotScore score;
        ScoreUtterance(*c.features, c.detections, &score);
        EXPECT_EQ(score.found, c.found) << c.name;
        EXPECT_EQ(score.late, c.late) << c.name;
        EXPECT_EQ(score.wrong, c.wrong) << c.name;
        EXPECT_EQ(score.missed, c.missed) << c.name;
        EXPECT_EQ(score.falseAlarms, c.falseAlarms) << c.name;
        EXPECT_EQ(score.falseAlarmsOnOthers, c.onOthers) << c.name;
        const auto named = score.confusions.find({1, 0});
        EXPECT_EQ(named == score.confusions.end() ? 0 : named->second, c.confusions) << c.name;
        EXPECT_EQ(score.confusions.size(), c.confusions > 0 ? 1u : 0u) << c.name;
    }
    // The description names the classes and which keyword was taken for which.
    SSpotScore score;
    ScoreUtterance(phrase, {{atEnd, 0, 40}}, &score);
    ScoreUtterance(phrase, {{late, 1, 40}}, &score);
    ScoreUtterance(phrase, {}, &score);
    const std::string text = DescribeScore(score);
    EXPECT_NE(text.find("0 of 3 keywords found, 1 late (reported"), std::string::npos) << text;
    EXPECT_NE(text.find("1 another keyword (spoken as named: 1 as 0 x1), 1 missed"), std::string::npos)
        << text;
}

TEST_F(KeywordTrainer, AKeywordWithoutUtterancesIsRefused) {
    std::vector<SFeatures> corpus;
    for (const SFeatures& f : Corpus(1))
        if (f.label != 1)
            corpus.push_back(f);
    SKeywordTraining options;
    options.keywords = 2;
    SKeywordModels models;
    std::string error;
    EXPECT_FALSE(TrainKeywordModels(corpus, options, &models, &error));
    EXPECT_NE(error.find("keyword 1"), std::string::npos) << error;
}

}  // namespace
