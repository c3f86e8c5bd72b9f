#pragma once
// Dense linear systems of the vision library: A is n x n, row after row, in double.

// Solves A x = b by Gaussian elimination, exchanging rows only for pivots below 2^-23. A and b
// are overwritten. Returns 1, or 0 for a singular system (or n below 1), x then untouched.
int SolveLinear(double A[], double b[], double x[], int n);
// Clears an n x n system and its right-hand side.
void zeroEquations(double A[], double b[], int n);
