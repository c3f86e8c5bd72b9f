#pragma once
// The 6-parameter affine form T = [a, b, c, d, e, f] every transform model is kept in: (x, y)
// maps to (a x + b y + c, d x + e y + f). Its least-squares fit works on normal equations of two
// equal 3 x 3 blocks on the diagonal of a 6 x 6 system.

// T is left as the caller had it when the normal equations are singular.
void findAffine6(const double x1[], const double y1[], const double x2[], const double y2[], int n,
                 double T[6]);
void aff_addPoint(double A[36], double b[6], double x, double y, double x2, double y2);
void aff_remPoint(double A[36], double b[6], double x, double y, double x2, double y2);
void get_affine6_dbl(double x, double y, const double T[6], double* u, double* v);
// Squared residual of one correspondence.
double affine6_err2(const double T[6], double x, double y, double x2, double y2);
// Sum of the squared residuals.
double affine6_sumErr(const double T[6], const double x1[], const double y1[], const double x2[],
                      const double y2[], int n);
// 1 with the inverse map, or 0 (Tinv untouched) when the determinant is below 2^-23.
int inverse_affine6(const double T[6], double Tinv[6]);
