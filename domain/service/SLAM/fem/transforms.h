#pragma once
// Planar transform models by code, each kept in the affine form of tr_affine.h:
// 0 shift, 1 shift and rotation, 2 shift and scale, 3 similarity, 4 affine.

// Fits the model, writes its affine form to T and returns the root-mean-square residual; an
// unknown code prints "Unknown transformation type" and returns -1.0 with T untouched.
double points2transform(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                        int model, double T[6]);
// T applied to (x, y) for codes 0 to 4; (0, 0) for any other code.
void get_transf_dbl(double x, double y, const double T[6], double* u, double* v, int model);
// 1 with the inverse of an affine (code 4) transform; 0, Tinv untouched, when it has none or for
// any other code.
int inv_transform(const double T[6], double Tinv[6], int model);
