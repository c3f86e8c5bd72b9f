#include "svd.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "static_mem_bufs.h"

namespace {

constexpr int kMaxSweeps = 30;

// The working problem: a is m x n (m >= n) row after row; ut holds ku rows of U^T (ku may be 0)
// and vt the n rows of V^T, each row of m and n elements.
struct SvdWork {
    int m, n, ku;
    double* a;
    double* w;
    double* e;     // super-diagonal: e[i] joins w[i - 1] and w[i]; e[0] is 0
    double* hcol;  // factor of the reflection of column i (0: none)
    double* hrow;  // factor of the reflection of row i (0: none)
    double* ut;
    double* vt;
};

// x <- x + (v.x / h) v over `len` elements.
void Reflect(const double* v, int vstride, double h, double* x, int len) {
    double dot = 0.0;
    for (int r = 0; r < len; ++r) {
        dot += v[r * vstride] * x[r];
    }
    dot /= h;
    for (int r = 0; r < len; ++r) {
        x[r] += dot * v[r * vstride];
    }
}

// (x, y) <- (x c + y s, y c - x s) over two rows.
void Rotate(double* x, double* y, int len, double c, double s) {
    for (int r = 0; r < len; ++r) {
        const double a = x[r];
        const double b = y[r];
        x[r] = a * c + b * s;
        y[r] = b * c - a * s;
    }
}

// Reflection that takes `len` elements at x (stride apart) onto their first; returns the new
// first element and the factor (0 when the elements are all 0 and nothing is reflected).
double Householder(double* x, int stride, int len, double* factor) {
    double scale = 0.0;
    for (int r = 0; r < len; ++r) {
        scale += std::fabs(x[r * stride]);
    }
    *factor = 0.0;
    if (scale == 0.0) {
        return 0.0;
    }
    double s = 0.0;
    for (int r = 0; r < len; ++r) {
        x[r * stride] /= scale;
        s += x[r * stride] * x[r * stride];
    }
    const double f = x[0];
    const double g = f >= 0.0 ? -std::sqrt(s) : std::sqrt(s);
    *factor = f * g - s;
    x[0] = f - g;
    return g * scale;
}

void Bidiagonalise(SvdWork* p) {
    const int m = p->m;
    const int n = p->n;
    double* a = p->a;
    p->e[0] = 0.0;
    for (int i = 0; i < n; ++i) {
        double h = 0.0;
        p->w[i] = Householder(&a[i * n + i], n, m - i, &h);
        p->hcol[i] = h;
        if (h != 0.0) {
            for (int j = i + 1; j < n; ++j) {
                // The column of a is strided; gather the reflection's action by hand.
                double dot = 0.0;
                for (int r = i; r < m; ++r) {
                    dot += a[r * n + i] * a[r * n + j];
                }
                dot /= h;
                for (int r = i; r < m; ++r) {
                    a[r * n + j] += dot * a[r * n + i];
                }
            }
        }
        p->hrow[i] = 0.0;
        if (i + 1 < n) {
            p->e[i + 1] = Householder(&a[i * n + i + 1], 1, n - i - 1, &h);
            p->hrow[i] = h;
            if (h != 0.0) {
                for (int r = i + 1; r < m; ++r) {
                    Reflect(&a[i * n + i + 1], 1, h, &a[r * n + i + 1], n - i - 1);
                }
            }
        }
    }
}

// Rows of U^T and V^T: the unit vectors taken through the stored reflections, last first.
void Accumulate(SvdWork* p) {
    const int m = p->m;
    const int n = p->n;
    const double* a = p->a;
    std::memset(p->vt, 0, sizeof(double) * n * n);
    for (int j = 0; j < n; ++j) {
        p->vt[j * n + j] = 1.0;
    }
    for (int i = n - 2; i >= 0; --i) {
        if (p->hrow[i] != 0.0) {
            for (int j = 0; j < n; ++j) {
                Reflect(&a[i * n + i + 1], 1, p->hrow[i], &p->vt[j * n + i + 1], n - i - 1);
            }
        }
    }
    if (p->ku == 0) {
        return;
    }
    std::memset(p->ut, 0, sizeof(double) * p->ku * m);
    for (int j = 0; j < p->ku; ++j) {
        p->ut[j * m + j] = 1.0;
    }
    for (int i = n - 1; i >= 0; --i) {
        if (p->hcol[i] != 0.0) {
            for (int j = 0; j < p->ku; ++j) {
                Reflect(&a[i * n + i], n, p->hcol[i], &p->ut[j * m + i], m - i);
            }
        }
    }
}

void RotateU(SvdWork* p, int first, int second, double c, double s) {
    if (p->ku > 0) {
        Rotate(&p->ut[first * p->m], &p->ut[second * p->m], p->m, c, s);
    }
}

// Chases the bidiagonal to a diagonal; 0 when a value needed more than kMaxSweeps sweeps.
int Diagonalise(SvdWork* p) {
    const int n = p->n;
    double* w = p->w;
    double* e = p->e;
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        norm = std::fmax(norm, std::fabs(w[i]) + std::fabs(e[i]));
    }
    const double eps = DBL_EPSILON * norm;
    for (int k = n - 1; k >= 0; --k) {
        for (int sweeps = 0;; ++sweeps) {
            int l = k;
            bool cancel = true;
            for (; l >= 0; --l) {
                if (std::fabs(e[l]) <= eps) {
                    cancel = false;
                    break;
                }
                if (std::fabs(w[l - 1]) <= eps) {
                    break;
                }
            }
            if (cancel) {
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] *= c;
                    if (std::fabs(f) + eps == eps) {
                        break;
                    }
                    const double g = w[i];
                    const double h = std::sqrt(f * f + g * g);
                    w[i] = h;
                    c = g / h;
                    s = -f / h;
                    RotateU(p, l - 1, i, c, s);
                }
            }
            double z = w[k];
            if (l == k) {
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) {
                        p->vt[k * n + j] = -p->vt[k * n + j];
                    }
                }
                break;
            }
            if (sweeps == kMaxSweeps) {
                return 0;
            }
            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = 0.5 * ((g + z) / h * (g - z) / y + y / h - h / y);
            g = std::sqrt(f * f + 1.0);
            if (f < 0.0) {
                g = -g;
            }
            f = x - (z / x) * z + (h / x) * (y / (f + g) - h);
            double c = 1.0;
            double s = 1.0;
            for (int i = l + 1; i <= k; ++i) {
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = std::sqrt(f * f + h * h);
                e[i - 1] = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                Rotate(&p->vt[(i - 1) * n], &p->vt[i * n], n, c, s);
                z = std::sqrt(f * f + h * h);
                w[i - 1] = z;
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                RotateU(p, i - 1, i, c, s);
            }
            e[l] = 0.0;
            e[k] = f;
            w[k] = x;
        }
    }
    return 1;
}

void SwapRows(double* data, int len, int i, int j) {
    for (int r = 0; r < len; ++r) {
        std::swap(data[i * len + r], data[j * len + r]);
    }
}

void SortDescending(SvdWork* p) {
    for (int i = 0; i < p->n; ++i) {
        int largest = i;
        for (int j = i + 1; j < p->n; ++j) {
            if (p->w[j] > p->w[largest]) {
                largest = j;
            }
        }
        if (largest != i) {
            std::swap(p->w[i], p->w[largest]);
            SwapRows(p->vt, p->n, i, largest);
            if (p->ku > 0) {
                SwapRows(p->ut, p->m, i, largest);
            }
        }
    }
}

// The k vectors of rows (each of len elements) into M: as M's rows, or as its columns.
void Deliver(const double* rows, int k, int len, bool asRows, Matrix_t* M) {
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < len; ++i) {
            if (asRows) {
                M->data[j * M->cols + i] = rows[j * len + i];
            } else {
                M->data[i * M->cols + j] = rows[j * len + i];
            }
        }
    }
}

}  // namespace

int SVD(const Matrix_t* A, Matrix_t* W, Matrix_t* U, Matrix_t* V, int flags) {
    int m = A->rows;
    int n = A->cols;
    const bool wide = m < n;
    if (wide) {
        // A^T = V diag(w) U^T: the roles of U and V change with the shape.
        std::swap(m, n);
        std::swap(U, V);
        flags = (flags & ~(kSvdUTransposed | kSvdVTransposed)) |
                ((flags & kSvdUTransposed) ? kSvdVTransposed : 0) |
                ((flags & kSvdVTransposed) ? kSvdUTransposed : 0);
    }
    const bool uRows = (flags & kSvdUTransposed) != 0;
    const bool vRows = (flags & kSvdVTransposed) != 0;
    int k = U == nullptr ? 0 : (uRows ? U->rows : U->cols);
    k = k > m ? m : k;
    const int ku = U == nullptr ? 0 : (k > n ? k : n);

    const int doubles = m * n + 4 * n + ku * m + n * n;
    auto* scratch = static_cast<double*>(StaticAlloc(&g_FEMBufs, doubles * static_cast<int>(sizeof(double))));
    if (scratch == nullptr) {
        return 0;
    }
    SvdWork p{m, n, ku, scratch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    p.w = p.a + m * n;
    p.e = p.w + n;
    p.hcol = p.e + n;
    p.hrow = p.hcol + n;
    p.ut = p.hrow + n;
    p.vt = p.ut + ku * m;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            p.a[i * n + j] = wide ? A->data[j * A->cols + i] : A->data[i * A->cols + j];
        }
    }

    Bidiagonalise(&p);
    Accumulate(&p);
    const int converged = Diagonalise(&p);
    SortDescending(&p);

    std::memset(W->data, 0, sizeof(double) * W->rows * W->cols);
    const int wstep = W->step / static_cast<int>(sizeof(double)) + (W->cols != 1 ? 1 : 0);
    const int values = n < W->rows * W->cols ? n : W->rows * W->cols;
    for (int i = 0; i < values; ++i) {
        W->data[i * wstep] = p.w[i];
    }
    if (U != nullptr) {
        Deliver(p.ut, k, m, uRows, U);
    }
    if (V != nullptr) {
        Deliver(p.vt, n, n, vRows, V);
    }
    StaticFree(&g_FEMBufs, scratch);
    return converged;
}
