/*
 * Chooses a fit by model code and brings each result to one affine form. Whatever the model, the
 * residual is then measured on that form, so the values returned for different models can be
 * compared. Applying a transform uses the code just to reject unknown models, while inverting
 * accepts the affine code alone.
 */
#include "transforms.h"

#include <cmath>
#include <cstdio>

#include "tr_affine.h"
#include "tr_similarity.h"

namespace {

enum eTransformModel_t {
    eMODEL_SHIFT = 0,
    eMODEL_SHIFT_ROT = 1,
    eMODEL_SHIFT_SCALE = 2,
    eMODEL_SIMILARITY = 3,
    eMODEL_AFFINE = 4,
};

bool KnownModel(int model) {
    return model >= eMODEL_SHIFT && model <= eMODEL_AFFINE;
}

}  // namespace

double points2transform(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                        int model, double T[6]) {
    // These starting values are the identity, so a parameter that the chosen model does not
    // estimate has no effect in the affine form.
    double tx = 0.0, ty = 0.0, theta = 0.0, s = 1.0;
    switch (model) {
        case eMODEL_SHIFT:
            findShift(x1, y1, x2, y2, n, &tx, &ty);
            break;
        case eMODEL_SHIFT_ROT:
            findShiftRot(x1, y1, x2, y2, n, &theta, &tx, &ty);
            break;
        case eMODEL_SHIFT_SCALE:
            findShiftScale(x1, y1, x2, y2, n, &s, &tx, &ty);
            break;
        case eMODEL_SIMILARITY:
            findShiftRotScale(x1, y1, x2, y2, n, &s, &theta, &tx, &ty);
            break;
        case eMODEL_AFFINE:
            findAffine6(x1, y1, x2, y2, n, T);
            break;
        default:
            printf("Unknown transformation type\n");
            return -1.0;
    }
    // The affine fit has already written T, and converting the untouched defaults would overwrite
    // it with the identity.
    if (model != eMODEL_AFFINE) {
        simil2affine6(tx, ty, s, theta, T);
    }
    // With n = 0 this is 0.0 / 0, so the result is NaN for every known model, even where the
    // affine fit leaves T as it was.
    return std::sqrt(affine6_sumErr(T, x1, y1, x2, y2, n) / n);
}

void get_transf_dbl(double x, double y, const double T[6], double* u, double* v, int model) {
    if (!KnownModel(model)) {
        *u = 0.0;
        *v = 0.0;
        return;
    }
    get_affine6_dbl(x, y, T, u, v);
}

int inv_transform(const double T[6], double Tinv[6], int model) {
    return model == eMODEL_AFFINE ? inverse_affine6(T, Tinv) : 0;
}
