// The dense matrices: headers, pool ownership, copies, transposes and the general product with
// every combination of transposed operands and shared destinations.
#include "matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fem_test_support.h"

namespace {

class MatrixTest : public PooledTest {};

// A fixed seed gives the same values on every run, so a failure can be repeated.
std::vector<double> RandomValues(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-3.0, 3.0);
    std::vector<double> v(n);
    for (double& x : v) {
        x = d(gen);
    }
    return v;
}

// op(M)(i, j) of a contiguous rows x cols array.
double Op(const std::vector<double>& v, int cols, bool t, int i, int j) {
    // cols is the column count of the array as stored, not of op(M).
    return t ? v[j * cols + i] : v[i * cols + j];
}

TEST_F(MatrixTest, HeadersAndStepFollowTheRowCount) {
    double data[9];
    Matrix_t m;
    InitMatrix(&m, 3, 3, data);
    EXPECT_EQ(m.step, 24);
    EXPECT_EQ(Matrix(1, 9, data).step, 0);
    EXPECT_EQ(Matrix(1, 9, data).data, data);

    // The counts are taken before the work, so the checks do not depend on what the fixture
    // already holds; entry 0 belongs to g_ImgBufs.
    std::vector<int> before = BlocksInUse();
    Matrix_t* row = CreateMatrix(1, 9);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->step, 0);
    EXPECT_EQ(row->rows, 1);
    EXPECT_EQ(row->cols, 9);
    // Header and a 72-byte data block.
    EXPECT_EQ(g_ImgBufs.blocks, before[0] + 2);
    ReleaseMatrix(&row);
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(BlocksInUse(), before);
    ReleaseMatrix(&row);  // already none
    ReleaseMatrix(nullptr);
    EXPECT_EQ(BlocksInUse(), before);
}

TEST_F(MatrixTest, CreateFailsCleanlyWhenThePoolIsExhausted) {
    std::vector<int> before = BlocksInUse();
    // More than the whole image pool: nothing is kept of the attempt.
    EXPECT_EQ(CreateMatrix(1000, 1000), nullptr);
    // A negative size is refused before the pool is asked for anything.
    EXPECT_EQ(CreateMatrix(-1, 3), nullptr);
    EXPECT_EQ(BlocksInUse(), before);
    ReleaseAllBufs();
    EXPECT_EQ(CreateMatrix(3, 3), nullptr);  // no pools at all
    // Sets the pools up again after the test took them away.
    ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0);
}

TEST_F(MatrixTest, CopyTransposeAndScale) {
    // A is 2 x 3 and T is 3 x 2, so a mix-up of rows and columns shows, which square matrices
    // could hide.
    std::vector<double> a = RandomValues(6, 1), b(6), t(6);
    Matrix_t A = Matrix(2, 3, a.data()), B = Matrix(2, 3, b.data()), T = Matrix(3, 2, t.data());
    CopyMatrix(&A, &B);
    EXPECT_EQ(a, b);
    Transpose(&A, &T);
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(t[j * 2 + i], a[i * 3 + j]);
        }
    }
    // In place across the diagonal of a square matrix.
    std::vector<double> s = RandomValues(9, 2), s0 = s;
    Matrix_t S = Matrix(3, 3, s.data());
    Transpose(&S, &S);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(s[i * 3 + j], s0[j * 3 + i]);
        }
    }
    // In place scale reaches every element, (2, 2) included.
    std::vector<double> f = {1, 2, 3, 4, 5, 6, 7, 8, 4};
    Matrix_t F = Matrix(3, 3, f.data());
    // The factor 1 / 4 is computed before the call and passed by value, so overwriting f[8] on the
    // way cannot change it; f[0] becomes 1 * 0.25.
    ScalarMult(&F, &F, 1.0 / f[8], 0.0);
    EXPECT_DOUBLE_EQ(f[8], 1.0);
    EXPECT_DOUBLE_EQ(f[0], 0.25);
    // f[8] is 1 by now, and 1 * 2 + 1 = 3.
    ScalarMult(&F, &F, 2.0, 1.0);
    EXPECT_DOUBLE_EQ(f[8], 3.0);
}

TEST_F(MatrixTest, ProductWithEveryFlagMatchesTheDefinition) {
    // The shapes reach both kinds of temporary: 9 x 9 = 81 and 40 x 7 = 280 elements need the
    // pool, while the others, up to 7 x 4 = 28, stay on the stack. Those with a side of 1 bring in
    // one-row matrices, whose step is 0.
    struct Case {
        int r, inner, c;
    } shapes[] = {{3, 3, 3}, {2, 4, 5}, {9, 9, 9}, {1, 9, 9}, {7, 1, 4}, {40, 3, 7}, {5, 2, 1}};
    for (const Case& sh : shapes) {
        // 0 to 7 runs through every combination of the three flag bits.
        for (int flags = 0; flags < 8; ++flags) {
            const bool ta = flags & kTransposeA, tb = flags & kTransposeB, ts = flags & kTransposeS;
            std::vector<double> a = RandomValues(sh.r * sh.inner, 3), b = RandomValues(sh.inner * sh.c, 4),
                                s = RandomValues(sh.r * sh.c, 5), d(sh.r * sh.c, 0.0);
            // A transposed operand is stored with its sides swapped, so that op(A) is r x inner
            // whatever the flag says; B and S follow the same rule.
            Matrix_t A = ta ? Matrix(sh.inner, sh.r, a.data()) : Matrix(sh.r, sh.inner, a.data());
            Matrix_t B = tb ? Matrix(sh.c, sh.inner, b.data()) : Matrix(sh.inner, sh.c, b.data());
            Matrix_t S = ts ? Matrix(sh.c, sh.r, s.data()) : Matrix(sh.r, sh.c, s.data());
            Matrix_t D = Matrix(sh.r, sh.c, d.data());
            // Different factors with opposite signs, so that exchanging alpha and beta or dropping
            // either changes the result.
            ASSERT_EQ(GenMatrMult(&A, &B, 0.5, &S, -2.0, &D, flags), 1);
            for (int i = 0; i < sh.r; ++i) {
                for (int j = 0; j < sh.c; ++j) {
                    double sum = 0.0;
                    for (int k = 0; k < sh.inner; ++k) {
                        // The reference sums the definition directly from the vectors and so does
                        // not rely on step.
                        sum += Op(a, A.cols, ta, i, k) * Op(b, B.cols, tb, k, j);
                    }
                    double want = 0.5 * sum - 2.0 * Op(s, S.cols, ts, i, j);
                    EXPECT_NEAR(d[i * sh.c + j], want, 1e-12)
                        << sh.r << "x" << sh.inner << "x" << sh.c << " flags " << flags;
                }
            }
        }
    }
}

TEST_F(MatrixTest, BetaZeroLeavesSUnreadAndSharedDestinationsAgree) {
    std::vector<double> a = RandomValues(9, 6), b = RandomValues(9, 7), d(9);
    // NaN works as a detector: even 0 * NaN is NaN, so a single read of S would show in D.
    std::vector<double> nan(9, std::numeric_limits<double>::quiet_NaN());
    Matrix_t A = Matrix(3, 3, a.data()), B = Matrix(3, 3, b.data()), D = Matrix(3, 3, d.data());
    Matrix_t S = Matrix(3, 3, nan.data());
    // Only the flags for A and B matter here, as S takes no part.
    for (int flags : {0, 1, 2, 3}) {
        ASSERT_EQ(GenMatrMult(&A, &B, 1.0, &S, 0.0, &D, flags), 1);
        for (double x : d) {
            EXPECT_FALSE(std::isnan(x));
        }
        // D as A, then D as B: the same product as into a separate D.
        std::vector<double> inA = a, inB = b;
        Matrix_t DA = Matrix(3, 3, inA.data()), DB = Matrix(3, 3, inB.data());
        // DA is operand and destination at once. Writing results straight into it would spoil
        // elements that later sums still need.
        ASSERT_EQ(GenMatrMult(&DA, &B, 1.0, nullptr, 0.0, &DA, flags), 1);
        ASSERT_EQ(GenMatrMult(&A, &DB, 1.0, nullptr, 0.0, &DB, flags), 1);
        for (int k = 0; k < 9; ++k) {
            EXPECT_DOUBLE_EQ(inA[k], d[k]) << flags;
            EXPECT_DOUBLE_EQ(inB[k], d[k]) << flags;
        }
    }
    // A transposed product equals the plain product of the explicitly transposed matrix.
    std::vector<double> at(9), d1(9);
    Matrix_t AT = Matrix(3, 3, at.data()), D1 = Matrix(3, 3, d1.data());
    Transpose(&A, &AT);
    ASSERT_EQ(GenMatrMult(&A, &B, 1.0, nullptr, 0.0, &D, kTransposeA), 1);
    ASSERT_EQ(GenMatrMult(&AT, &B, 1.0, nullptr, 0.0, &D1, 0), 1);
    // Exact equality is fair: both calls multiply and add the same numbers in the same order.
    EXPECT_EQ(d, d1);
}

TEST_F(MatrixTest, ProductFailsCleanlyWithoutItsTemporary) {
    // 100 elements exceed the stack buffer of 32, which forces the pool allocation that must fail;
    // the 7.0 marks D as untouched.
    std::vector<double> a = RandomValues(100, 8), d(100, 7.0);
    Matrix_t A = Matrix(10, 10, a.data()), D = Matrix(10, 10, d.data());
    // Without pools every allocation returns null.
    ReleaseAllBufs();
    EXPECT_EQ(GenMatrMult(&A, &A, 1.0, nullptr, 0.0, &D, 0), 0);
    for (double x : d) {
        EXPECT_EQ(x, 7.0);
    }
    ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0);
}

}  // namespace
