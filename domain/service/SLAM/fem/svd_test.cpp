// The singular value decomposition on the shapes the fundamental matrix needs (7 x 9, n x 9,
// 3 x 3) and on small edge cases: the factors rebuild the matrix, U and V are orthonormal, the
// values are sorted, and numpy's values agree where it is installed.
#include "svd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fem_test_support.h"

namespace {

// SVD takes its scratch block from g_FEMBufs and returns 0 when it gets none, so these tests need
// the pools to exist before they call it.
class SvdTest : public PooledTest {};

// Values are stored row after row. A fixed seed repeats the same matrix from run to run, though
// another standard library may turn the same generator output into different normal values.
std::vector<double> RandomMatrix(int rows, int cols, unsigned seed) {
    std::mt19937 gen(seed);
    std::normal_distribution<double> d(0.0, 10.0);
    std::vector<double> v(rows * cols);
    for (double& x : v) {
        x = d(gen);
    }
    return v;
}

// Rows of M (count x len) are orthonormal.
void ExpectOrthonormalRows(const std::vector<double>& M, int count, int len, const std::string& what) {
    // Both orders of each pair are visited, and the diagonal pairs check unit length, so one loop
    // covers length and perpendicularity.
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            double dot = 0.0;
            for (int k = 0; k < len; ++k) {
                dot += M[i * len + k] * M[j * len + k];
            }
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-10) << what << " rows " << i << " " << j;
        }
    }
}

// Singular values by numpy, or empty when it is not installed.
std::vector<double> NumpyValues(const std::vector<double>& a, int rows, int cols) {
    if (access("/usr/bin/python3", X_OK) != 0) {
        return {};
    }
    // mkstemp replaces the six X characters in place, so path must be a writable array, and it
    // holds the real name afterwards.
    char path[] = "/tmp/svd_test_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    std::ostringstream text;
    // Seventeen significant digits bring a double back unchanged, so both sides decompose the same
    // matrix.
    text.precision(17);
    for (double x : a) {
        text << x << "\n";
    }
    std::string s = text.str();
    EXPECT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    close(fd);
    std::ostringstream cmd;
    // The shell receives the program inside double quotes, so the Python text uses single quotes
    // only. Without numpy it exits before printing anything, which leaves the result empty.
    cmd << "/usr/bin/python3 -c \"import sys\ntry:\n import numpy\nexcept ImportError:\n sys.exit(0)\n"
        << "a=numpy.loadtxt('" << path << "').reshape(" << rows << "," << cols << ")\n"
        << "print(' '.join(repr(float(x)) for x in numpy.linalg.svd(a, compute_uv=False)))\" 2>/dev/null";
    std::vector<double> values;
    FILE* pipe = popen(cmd.str().c_str(), "r");
    if (pipe != nullptr) {
        double x;
        while (fscanf(pipe, "%lf", &x) == 1) {
            values.push_back(x);
        }
        // pclose waits for Python to finish, so the file is removed only after it has been read.
        pclose(pipe);
    }
    unlink(path);
    return values;
}

// The shapes cover wide, square and tall matrices; the wide ones take the path in SVD that works
// on the transpose and swaps the roles of U and V. U and V are requested in full, so the vectors
// beyond the min(rows, cols) values are checked as well.
TEST_F(SvdTest, RandomMatricesAreRebuiltFromOrthonormalFactors) {
    struct Case {
        int rows, cols;
        unsigned seed;
    } cases[] = {{7, 9, 1},  {7, 9, 2}, {8, 9, 3}, {9, 9, 4},  {12, 9, 5}, {20, 9, 6},
                 {40, 9, 7}, {3, 3, 8}, {3, 3, 9}, {1, 4, 10}, {5, 2, 11}};
    bool numpyAsked = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " seed " +
                     std::to_string(c.seed));
        const int p = std::min(c.rows, c.cols);
        std::vector<double> a = RandomMatrix(c.rows, c.cols, c.seed), a0 = a;
        std::vector<double> w(p), u(c.rows * c.rows), v(c.cols * c.cols);
        Matrix_t A = Matrix(c.rows, c.cols, a.data()), W = Matrix(p, 1, w.data());
        Matrix_t U = Matrix(c.rows, c.rows, u.data()), V = Matrix(c.cols, c.cols, v.data());
        // Equal block counts before and after show that SVD gave its scratch block back.
        std::vector<int> before = BlocksInUse();
        ASSERT_EQ(SVD(&A, &W, &U, &V, kSvdUTransposed | kSvdVTransposed), 1);
        EXPECT_EQ(BlocksInUse(), before);
        EXPECT_EQ(a, a0);
        for (int i = 0; i + 1 < p; ++i) {
            EXPECT_GE(w[i], w[i + 1]);
        }
        // With the order checked above, a last value that is not negative means none of them is.
        EXPECT_GE(w[p - 1], 0.0);
        ExpectOrthonormalRows(u, c.rows, c.rows, "U");
        ExpectOrthonormalRows(v, c.cols, c.cols, "V");
        for (int i = 0; i < c.rows; ++i) {
            for (int j = 0; j < c.cols; ++j) {
                double sum = 0.0;
                for (int k = 0; k < p; ++k) {
                    // Both factors were delivered with vectors as rows, so vector k of U starts at
                    // k * rows and vector k of V at k * cols. Vectors beyond p have no singular
                    // value and add nothing to the sum.
                    sum += u[k * c.rows + i] * w[k] * v[k * c.cols + j];
                }
                EXPECT_NEAR(sum, a0[i * c.cols + j], 1e-9);
            }
        }
        std::vector<double> second = NumpyValues(a0, c.rows, c.cols);
        if (!second.empty()) {
            numpyAsked = true;
            ASSERT_EQ(second.size(), w.size());
            for (int i = 0; i < p; ++i) {
                // The tolerance grows with the largest value, since rounding errors scale with the
                // whole matrix rather than with the single value compared.
                EXPECT_NEAR(w[i], second[i], 1e-9 * (1.0 + second[0]));
            }
        }
    }
    if (!numpyAsked) {
        std::printf("numpy is not installed: the values were not compared with a second opinion\n");
    }
}

// Seven rows in nine dimensions leave at least two directions that the matrix maps to zero. SVD
// completes V with them after the seven vectors that have values, so they arrive as rows 7 and 8.
TEST_F(SvdTest, WideMatrixLeavesTheNullSpaceInTheLastRowsOfV) {
    std::vector<double> a = RandomMatrix(7, 9, 21), w(7), v(81);
    Matrix_t A = Matrix(7, 9, a.data()), W = Matrix(7, 1, w.data()), V = Matrix(9, 9, v.data());
    ASSERT_EQ(SVD(&A, &W, nullptr, &V, kSvdModifyA | kSvdVTransposed), 1);
    for (int i = 0; i + 1 < 7; ++i) {
        EXPECT_GE(w[i], w[i + 1]);
    }
    // A smallest value clearly above zero shows that the rank is 7, so the null space is exactly
    // those two rows.
    EXPECT_GT(w[6], 1e-6);
    for (int row : {7, 8}) {
        for (int i = 0; i < 7; ++i) {
            double dot = 0.0;
            for (int j = 0; j < 9; ++j) {
                // The input can be reused here because SVD leaves it unchanged even when
                // kSvdModifyA is passed.
                dot += a[i * 9 + j] * v[row * 9 + j];
            }
            EXPECT_NEAR(dot, 0.0, 1e-9) << "row " << row;
        }
    }
}

TEST_F(SvdTest, SquareMatrixWithDiagonalWAndTransposedFactors) {
    // W starts filled with 5.0, so the zeros expected off its diagonal must have been written by
    // SVD.
    std::vector<double> a = RandomMatrix(3, 3, 31), a0 = a, w(9, 5.0), u(9), v(9);
    Matrix_t A = Matrix(3, 3, a.data()), W = Matrix(3, 3, w.data()), U = Matrix(3, 3, u.data()),
             V = Matrix(3, 3, v.data());
    ASSERT_EQ(SVD(&A, &W, &U, &V, kSvdModifyA | kSvdUTransposed | kSvdVTransposed), 1);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (i != j) {
                EXPECT_EQ(w[i * 3 + j], 0.0);
            }
        }
    }
    // Indices 0, 4 and 8 are the diagonal of a 3 x 3 matrix stored row after row.
    EXPECT_GE(w[0], w[4]);
    EXPECT_GE(w[4], w[8]);
    // (U as delivered)^T x W x (V as delivered) through the product of the matrix module.
    std::vector<double> t(9), r(9);
    Matrix_t T = Matrix(3, 3, t.data()), R = Matrix(3, 3, r.data());
    // U was delivered as its transpose, so transposing it again gives U * W; V already has the
    // transposed form that the second product needs.
    ASSERT_EQ(GenMatrMult(&U, &W, 1.0, nullptr, 0.0, &T, kTransposeA), 1);
    ASSERT_EQ(GenMatrMult(&T, &V, 1.0, nullptr, 0.0, &R, 0), 1);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(r[k], a0[k], 1e-9);
    }
}

TEST_F(SvdTest, EdgeCases) {
    struct Case {
        // The signs follow from the steps of SVD. For 2 the reflection gives u = -1 and the value
        // -2, which is made positive by negating v, so -1 * 2 * -1 = 2. For -2 it gives u = -1 and
        // the value 2 at once, so v stays 1.
        double value, w, u, v;
    } ones[] = {{2.0, 2.0, -1.0, -1.0}, {-2.0, 2.0, -1.0, 1.0}};
    for (const Case& c : ones) {
        double a = c.value, w = 0, u = 0, v = 0;
        Matrix_t A = Matrix(1, 1, &a), W = Matrix(1, 1, &w), U = Matrix(1, 1, &u), V = Matrix(1, 1, &v);
        ASSERT_EQ(SVD(&A, &W, &U, &V, 0), 1);
        // Exact comparison works because scaling a single element by its own magnitude leaves only
        // 1, 2 and their negatives to compute with.
        EXPECT_EQ(w, c.w) << c.value;
        EXPECT_EQ(u, c.u) << c.value;
        EXPECT_EQ(v, c.v) << c.value;
    }
    // An all-zero matrix needs no reflection, so there is no division by a zero length. The 9.0 in
    // w shows that the zeros are really written.
    std::vector<double> zero(12, 0.0), w(3, 9.0), v(9);
    Matrix_t Z = Matrix(4, 3, zero.data()), W = Matrix(1, 3, w.data()), V = Matrix(3, 3, v.data());
    ASSERT_EQ(SVD(&Z, &W, nullptr, &V, 0), 1);
    EXPECT_EQ(w, std::vector<double>(3, 0.0));
    // A longer vector is zero-filled beyond the values.
    std::vector<double> a = RandomMatrix(8, 9, 41), w9(9, 7.0);
    Matrix_t A = Matrix(8, 9, a.data()), W9 = Matrix(1, 9, w9.data());
    ASSERT_EQ(SVD(&A, &W9, nullptr, nullptr, 0), 1);
    EXPECT_GT(w9[7], 0.0);
    // An 8 x 9 matrix has eight values, so index 7 holds the last of them and index 8 is filler.
    EXPECT_EQ(w9[8], 0.0);
}

TEST_F(SvdTest, MissingScratchIsReportedAndTouchesNothing) {
    std::vector<double> a = RandomMatrix(3, 3, 51), w(3, 4.0), v(9, 4.0);
    Matrix_t A = Matrix(3, 3, a.data()), W = Matrix(3, 1, w.data()), V = Matrix(3, 3, v.data());
    // With the pools released the scratch allocation fails, and SVD returns before writing to W or
    // V, so both keep their 4.0.
    ReleaseAllBufs();
    EXPECT_EQ(SVD(&A, &W, nullptr, &V, 0), 0);
    EXPECT_EQ(w, std::vector<double>(3, 4.0));
    EXPECT_EQ(v, std::vector<double>(9, 4.0));
    // The pools are globals, so they are created again for whatever uses them after this test.
    ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0);
}

TEST_F(SvdTest, NonConvergenceIsReported) {
    // Not-a-number never settles: the sweeps run out and the caller hears of it.
    std::vector<double> a = RandomMatrix(3, 3, 61), w(3), v(9);
    // The bad element spreads into the super-diagonal, where comparisons with it are false, so no
    // entry there counts as negligible. The last value is never split off, and SVD returns 0 after
    // 30 sweeps.
    a[4] = std::nan("");
    Matrix_t A = Matrix(3, 3, a.data()), W = Matrix(3, 1, w.data()), V = Matrix(3, 3, v.data());
    EXPECT_EQ(SVD(&A, &W, nullptr, &V, 0), 0);
}

}  // namespace
