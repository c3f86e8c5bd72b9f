// The corner matcher on feature sets the test builds: a set seen again after a turn and a shift,
// sets that cannot match, and the edge cases of its stages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "deriche_feat.h"
#include "fem_test_support.h"

namespace {

constexpr int kScale = 100;

class CornerMatcherTest : public PooledTest {};

struct Match {
    std::vector<int> match;
    std::vector<float> score;
    float total = 0.0f;
    int result = 0;
};

Match RunMatcher(const std::vector<CornerFeature_t>& a, const std::vector<CornerFeature_t>& b,
                 float quality = 0.5f) {
    Match m;
    m.match.assign(b.size() + 1, 77);
    m.score.assign(b.size() + 1, 77.0f);
    m.result = MatchCornerFeatures(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                   quality, m.match.data(), m.score.data(), kScale, nullptr, nullptr, nullptr,
                                   0, &m.total);
    return m;
}

CornerFeature_t Feature(int8_t type, double x, double y, std::mt19937* gen) {
    CornerFeature_t f{};
    f.type = type;
    f.x = static_cast<int16_t>(std::lround(x * kScale));
    f.y = static_cast<int16_t>(std::lround(y * kScale));
    std::uniform_int_distribution<int> d(-60, 60);
    for (int8_t& v : f.descriptor) {
        v = static_cast<int8_t>(d(*gen));
    }
    return f;
}

// n features spread over the image, and the same features seen after turning by `turn` radians
// about the image centre and shifting, with descriptors a little disturbed.
void Scene(int n, double turn, double dx, double dy, unsigned seed, std::vector<CornerFeature_t>* a,
           std::vector<CornerFeature_t>* b, std::vector<int>* truth) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> px(30.0, 290.0), py(30.0, 210.0);
    std::uniform_int_distribution<int> noise(-2, 2);
    std::vector<CornerFeature_t> moved;
    for (int i = 0; i < n; ++i) {
        CornerFeature_t f = Feature(kCornerVertex, px(gen), py(gen), &gen);
        a->push_back(f);
        const double x = f.x / 100.0 - 160.0, y = f.y / 100.0 - 120.0;
        CornerFeature_t g = f;
        g.x = static_cast<int16_t>(
            std::lround((std::cos(turn) * x - std::sin(turn) * y + 160.0 + dx) * kScale));
        g.y = static_cast<int16_t>(
            std::lround((std::sin(turn) * x + std::cos(turn) * y + 120.0 + dy) * kScale));
        for (int8_t& v : g.descriptor) {
            v = static_cast<int8_t>(v + noise(gen));
        }
        moved.push_back(g);
    }
    // The second set in another order: index i of b is feature truth[i] of a.
    truth->clear();
    for (int i = n - 1; i >= 0; --i) {
        b->push_back(moved[i]);
        truth->push_back(i);
    }
}

TEST_F(CornerMatcherTest, AMovedSetIsMatchedToItself) {
    struct Case {
        int n;
        double turn, dx, dy;
    } cases[] = {{40, 0.0, 5.0, 3.0}, {60, 0.26, -12.0, 8.0}, {128, -0.4, 20.0, -15.0}};
    for (const Case& c : cases) {
        std::vector<CornerFeature_t> a, b;
        std::vector<int> truth;
        Scene(c.n, c.turn, c.dx, c.dy, 7, &a, &b, &truth);
        std::vector<int> before = BlocksInUse();
        Match m = RunMatcher(a, b);
        EXPECT_EQ(BlocksInUse(), before);
        EXPECT_EQ(m.result, 1);
        int right = 0, matched = 0;
        double sum = 0.0;
        for (int j = 0; j < c.n; ++j) {
            if (m.match[j] >= 0) {
                ++matched;
                right += m.match[j] == truth[j] ? 1 : 0;
                EXPECT_GT(m.score[j], 0.0f);
                EXPECT_LE(m.score[j], 2.0f);
                sum += m.score[j] / 20.0;
            } else {
                EXPECT_EQ(m.score[j], 0.0f);
            }
        }
        EXPECT_GE(matched * 10, c.n * 9) << c.n;
        EXPECT_EQ(right, matched) << c.n;
        // Each match adds its quality (at most 0.2) halved: at most 0.1.
        EXPECT_NEAR(m.total, sum, 1e-4);
        EXPECT_LE(m.total, 0.1f * matched + 1e-5f);
        EXPECT_EQ(m.match[c.n], 77) << "nothing written past the second set";
    }
}

TEST_F(CornerMatcherTest, SetsThatCannotMatch) {
    std::vector<CornerFeature_t> a, b;
    std::vector<int> truth;
    Scene(30, 0.1, 4.0, 4.0, 11, &a, &b, &truth);
    std::vector<CornerFeature_t> other = b;
    for (CornerFeature_t& f : other) {
        f.type = kCornerLineMidpoint;
    }
    // All of one view's corners at one place: no epipolar geometry fits, so no final matches.
    std::vector<CornerFeature_t> heaped = b;
    for (CornerFeature_t& f : heaped) {
        f.x = 15000;
        f.y = 12000;
    }
    std::vector<CornerFeature_t> seven(b.begin(), b.begin() + 7), none;
    struct Case {
        const char* what;
        const std::vector<CornerFeature_t>* first;
        const std::vector<CornerFeature_t>* second;
        int result;
        float total;
    } cases[] = {
        {"other corner types", &a, &other, 1, 0.0f},  {"a heap of corners", &a, &heaped, 1, 0.0f},
        {"seven candidates", &a, &seven, 1, 0.0f},    {"an empty first set", &none, &b, 0, -1.0f},
        {"an empty second set", &a, &none, 0, -1.0f},
    };
    for (const Case& c : cases) {
        Match m = RunMatcher(*c.first, *c.second);
        EXPECT_EQ(m.result, c.result) << c.what;
        EXPECT_EQ(m.total, c.total) << c.what;
        for (size_t j = 0; j < c.second->size(); ++j) {
            EXPECT_EQ(m.match[j], -1) << c.what;
            EXPECT_EQ(m.score[j], 0.0f) << c.what;
        }
    }
    float total = 5.0f;
    std::vector<int> match(30);
    std::vector<float> score(30);
    EXPECT_EQ(MatchCornerFeatures(nullptr, 30, b.data(), 30, 0.5f, match.data(), score.data(), kScale,
                                  nullptr, nullptr, nullptr, 0, &total),
              0);
    EXPECT_EQ(total, -1.0f);
}

TEST_F(CornerMatcherTest, MissingMemoryEndsInNoMatches) {
    std::vector<CornerFeature_t> a, b;
    std::vector<int> truth;
    Scene(40, 0.0, 3.0, 3.0, 13, &a, &b, &truth);
    ReleaseAllBufs();
    Match m = RunMatcher(a, b);
    ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.total, -1.0f);
    for (size_t j = 0; j < b.size(); ++j) {
        EXPECT_EQ(m.match[j], -1);
    }
}

TEST_F(CornerMatcherTest, AQualityThresholdAboveTheCapRefusesEveryMatch) {
    std::vector<CornerFeature_t> a, b;
    std::vector<int> truth;
    Scene(40, 0.0, 3.0, 3.0, 17, &a, &b, &truth);
    // Quality is capped at 0.2 and compared x 10: a threshold above 2 leaves nothing.
    Match m = RunMatcher(a, b, 2.5f);
    EXPECT_EQ(m.total, 0.0f);
    for (size_t j = 0; j < b.size(); ++j) {
        EXPECT_EQ(m.match[j], -1);
    }
}

TEST_F(CornerMatcherTest, FarPartnersAreNeverMatched) {
    std::vector<CornerFeature_t> a, b;
    std::vector<int> truth;
    Scene(40, 0.0, 3.0, 3.0, 19, &a, &b, &truth);
    // One corner of the second view lies 36 pixels from where the motion puts it.
    b[5].x = static_cast<int16_t>(b[5].x + 3600);
    Match m = RunMatcher(a, b);
    EXPECT_EQ(m.match[5], -1);
    int matched = 0;
    for (size_t j = 0; j < b.size(); ++j) {
        matched += m.match[j] >= 0 ? 1 : 0;
    }
    EXPECT_GE(matched, 30);
}

// Two first-set corners whose best final partner is one second-set corner: the later, closer one
// takes it over, and the total stays the sum of the kept matches' halved qualities.
TEST_F(CornerMatcherTest, AMatchTakenOverKeepsTheTotalTheSumOfTheKeptMatches) {
    std::vector<CornerFeature_t> a, b;
    std::vector<int> truth;
    Scene(40, 0.0, 3.0, 3.0, 23, &a, &b, &truth);
    std::mt19937 gen(29);
    const CornerFeature_t target = Feature(kCornerVertex, 100.0, 100.0, &gen);
    b.push_back(target);
    // 3 px off the place the motion predicts, its descriptor 25 values away by 20: a weak match.
    CornerFeature_t weak = Feature(kCornerVertex, 100.0, 97.0, &gen);
    std::memcpy(weak.descriptor, target.descriptor, sizeof(weak.descriptor));
    for (int k = 0; k < 25; ++k) {
        weak.descriptor[k] = static_cast<int8_t>(weak.descriptor[k] + (weak.descriptor[k] > 0 ? -20 : 20));
    }
    a.push_back(weak);
    const int partner = static_cast<int>(b.size()) - 1;
    const Match alone = RunMatcher(a, b);
    ASSERT_EQ(alone.match[partner], static_cast<int>(a.size()) - 1)
        << "the weak corner alone takes the partner";
    CornerFeature_t strong = target;
    strong.x = static_cast<int16_t>(target.x - 300);
    strong.y = static_cast<int16_t>(target.y - 300);
    a.push_back(strong);
    const Match m = RunMatcher(a, b);
    EXPECT_EQ(m.match[partner], static_cast<int>(a.size()) - 1);
    EXPECT_GT(m.score[partner], alone.score[partner]);
    double sum = 0.0;
    for (size_t j = 0; j < b.size(); ++j) {
        sum += m.match[j] >= 0 ? m.score[j] / 20.0 : 0.0;
    }
    EXPECT_NEAR(m.total, sum, 1e-4);
    EXPECT_GT(m.total, alone.total);
}

}  // namespace
