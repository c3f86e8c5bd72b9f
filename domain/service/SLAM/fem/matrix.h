#pragma once
// Dense double-precision matrices of the vision library, for the fundamental matrix and the SVD.
// Elements lie row after row with no gap; step is the byte distance of two rows, 0 for a matrix
// of one row, so that walking rows of a one-row matrix yields the same row every time.
#include <cstdint>

struct Matrix_t {
    double* data;
    int32_t rows;
    int32_t cols;
    int32_t step;
};

// Flags of GenMatrMult: which operands take part transposed.
constexpr int kTransposeA = 1;
constexpr int kTransposeB = 2;
constexpr int kTransposeS = 4;

void InitMatrix(Matrix_t* m, int rows, int cols, double* data);
Matrix_t Matrix(int rows, int cols, double* data);
// Header and elements from g_ImgBufs (elements not initialised); null when either cannot be had.
Matrix_t* CreateMatrix(int rows, int cols);
// Gives a created matrix back and clears the caller's pointer; a null pointer is left alone.
void ReleaseMatrix(Matrix_t** m);
void CopyMatrix(const Matrix_t* src, Matrix_t* dst);
// dst must be cols x rows of src; in place (shared data) for square matrices only.
void Transpose(const Matrix_t* src, Matrix_t* dst);
// dst = src x scale + shift, element by element; src and dst may be one matrix.
void ScalarMult(const Matrix_t* src, Matrix_t* dst, double scale, double shift);
// D = alpha op(A) op(B) + beta op(S). S is not read when it is null or beta is 0. D may share
// its elements with A, B or S. Returns 1, or 0 with D untouched when a temporary from g_FEMBufs
// cannot be had.
int GenMatrMult(const Matrix_t* A, const Matrix_t* B, double alpha, const Matrix_t* S, double beta,
                Matrix_t* D, int flags);
