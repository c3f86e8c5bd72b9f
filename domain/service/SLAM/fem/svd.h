#pragma once
// Singular value decomposition A = U diag(w) V^T of a dense matrix: Householder reduction to a
// bidiagonal form, then implicit-shift QR sweeps; the values come sorted in descending order.
#include "matrix.h"

// Flags of SVD.
constexpr int kSvdModifyA = 1;      // accepted for callers that allow it; A is never changed
constexpr int kSvdUTransposed = 2;  // U's rows are the left singular vectors
constexpr int kSvdVTransposed = 4;  // V's rows are the right singular vectors

// A is m x n. W receives the min(m, n) values: a vector of at least that length (zero-filled
// beyond) or a matrix whose diagonal receives them (zeros elsewhere). U (may be null) receives
// the first k left vectors, k its column count (its row count under kSvdUTransposed), up to m of
// them: those beyond min(m, n) complete an orthonormal basis. V (may be null) is n x n.
// Returns 1; 0 when a value did not converge within 30 sweeps (the outputs are then written but
// not to be trusted) or when the scratch block cannot be had from g_FEMBufs (outputs untouched).
int SVD(const Matrix_t* A, Matrix_t* W, Matrix_t* U, Matrix_t* V, int flags);
