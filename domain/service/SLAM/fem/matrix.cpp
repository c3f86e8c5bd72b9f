/*
 * Implements dense double matrices whose headers and elements either belong to the caller or come
 * as two blocks from g_ImgBufs. Copying, transposing and scaling walk the elements as one gapless
 * run, whereas GenMatrMult reads its operands through At, which follows step and swaps the indexes
 * for transposed ones. Dimensions are not checked against each other anywhere, so callers must
 * pass matching shapes.
 */
#include "matrix.h"

#include <cstring>

#include "static_mem_bufs.h"

namespace {

// Largest result, in elements, that GenMatrMult builds on the stack: 5 x 6 = 30 fits, 6 x 6 = 36
// needs a pool block.
constexpr int kSmallVector = 32;

int RowStep(const Matrix_t* m) {
    return m->step / static_cast<int>(sizeof(double));
}

// Element (i, j) of op(M) walked by step.
double At(const Matrix_t* m, int i, int j, bool transposed) {
    return transposed ? m->data[j * RowStep(m) + i] : m->data[i * RowStep(m) + j];
}

}  // namespace

void InitMatrix(Matrix_t* m, int rows, int cols, double* data) {
    m->data = data;
    m->rows = rows;
    m->cols = cols;
    // 3 x 3 gives 3 * 8 = 24 bytes.
    m->step = rows > 1 ? cols * static_cast<int>(sizeof(double)) : 0;
}

Matrix_t Matrix(int rows, int cols, double* data) {
    Matrix_t m;
    InitMatrix(&m, rows, cols, data);
    return m;
}

Matrix_t* CreateMatrix(int rows, int cols) {
    if (rows < 0 || cols < 0) {
        return nullptr;
    }
    auto* m = static_cast<Matrix_t*>(StaticAlloc(&g_ImgBufs, sizeof(Matrix_t)));
    if (m == nullptr) {
        return nullptr;
    }
    auto* data =
        static_cast<double*>(StaticAlloc(&g_ImgBufs, rows * cols * static_cast<int>(sizeof(double))));
    if (data == nullptr) {
        // The header was taken first, so it has to go back, or the failed attempt would keep a
        // block.
        StaticFree(&g_ImgBufs, m);
        return nullptr;
    }
    InitMatrix(m, rows, cols, data);
    return m;
}

void ReleaseMatrix(Matrix_t** m) {
    if (m == nullptr || *m == nullptr) {
        return;
    }
    // Elements go before the header, since their address is stored in it.
    if ((*m)->data != nullptr) {
        StaticFree(&g_ImgBufs, (*m)->data);
    }
    StaticFree(&g_ImgBufs, *m);
    *m = nullptr;
}

void CopyMatrix(const Matrix_t* src, Matrix_t* dst) {
    // Only elements are copied: dst keeps its own header and needs room for all of src.
    std::memmove(dst->data, src->data, sizeof(double) * src->rows * src->cols);
}

void Transpose(const Matrix_t* src, Matrix_t* dst) {
    if (src->data == dst->data) {
        for (int i = 0; i < src->cols; ++i) {
            // Starts right of the diagonal so that each pair is swapped once; a full sweep would
            // swap everything back.
            for (int j = i + 1; j < src->rows; ++j) {
                double t = dst->data[i * dst->cols + j];
                dst->data[i * dst->cols + j] = dst->data[j * dst->cols + i];
                dst->data[j * dst->cols + i] = t;
            }
        }
        return;
    }
    for (int i = 0; i < src->cols; ++i) {
        for (int j = 0; j < src->rows; ++j) {
            dst->data[i * dst->cols + j] = src->data[j * src->cols + i];
        }
    }
}

void ScalarMult(const Matrix_t* src, Matrix_t* dst, double scale, double shift) {
    const int n = src->rows * src->cols;
    for (int k = 0; k < n; ++k) {
        dst->data[k] = src->data[k] * scale + shift;
    }
}

int GenMatrMult(const Matrix_t* A, const Matrix_t* B, double alpha, const Matrix_t* S, double beta,
                Matrix_t* D, int flags) {
    const bool ta = (flags & kTransposeA) != 0;
    const bool tb = (flags & kTransposeB) != 0;
    const bool ts = (flags & kTransposeS) != 0;
    // With beta 0 the term is left out instead of multiplied, so a NaN in S cannot reach the
    // result.
    const bool useS = S != nullptr && beta != 0.0;
    const int rows = D->rows;
    const int cols = D->cols;
    // The summation length comes from B alone; op(A) must have that many columns.
    const int inner = tb ? B->cols : B->rows;
    const int cells = rows * cols;

    // Results go to a temporary whenever an operand shares D's elements, so that nothing is read
    // after it was overwritten; it is copied into D only once everything worked.
    double local[kSmallVector];
    double* out = local;
    double* taken = nullptr;
    if (cells > kSmallVector) {
        taken = static_cast<double*>(StaticAlloc(&g_FEMBufs, cells * static_cast<int>(sizeof(double))));
        // Only results above 32 elements can fail here; smaller ones never touch the pool.
        if (taken == nullptr) {
            return 0;
        }
        out = taken;
    }
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            double sum = 0.0;
            for (int k = 0; k < inner; ++k) {
                sum += At(A, i, k, ta) * At(B, k, j, tb);
            }
            double value = sum * alpha;
            if (useS) {
                value += beta * At(S, i, j, ts);
            }
            out[i * cols + j] = value;
        }
    }
    // D is written as one gapless block, without regard to its step.
    std::memcpy(D->data, out, sizeof(double) * cells);
    if (taken != nullptr) {
        StaticFree(&g_FEMBufs, taken);
    }
    return 1;
}
