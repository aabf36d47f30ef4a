#pragma once
// Derivative tap sets for direct inversion and AIDE, and the least-squares pieces the
// Savitzky-Golay makers share.
//
// A tap set is a correlation: output = sum over k of tap[k] * sample[position + k - c],
// c taps left of the centre. Farid and Romano sets are symmetric (2h + 1 taps, c = h);
// Savitzky-Golay sets have l + r + 1 taps (c = l). Derivatives are per sample spacing.
// Matrices are row-major doubles; polynomial coefficients run highest power first.
// The makers return 0 on success and 1 on invalid arguments (writing no taps).

#include <cstdint>

// Fixed Farid taps: order 0 (smoothing) or 2 (second derivative), half size h = 1..6.
int Farid_coeff(int order, int h, float* taps);
// Romano taps: squared-parabola smoothing (order 0) or its second difference (order 2);
// h < 1 gives the single tap 1.
int Romano_coeff(int order, int h, float* taps);
// Savitzky-Golay taps of derivative d of the order-p least-squares polynomial through the
// window of l points left and r points right of the centre. Argument errors write a
// history line.
int SGcoeff(int d, int p, int l, int r, float* taps);

// Pseudo-inverse of the m x n matrix A into the n x m matrix Ap by singular value
// decomposition, dropping singular values at or below the tolerance (a largest one at or
// below it gives an all-zero Ap). 0 on success, -1 when the decomposition fails (Ap not
// written).
int pinv_svd(const double* A, double* Ap, int m, int n, double tolerance);

// Coefficients of the Legendre polynomial P_n (n + 1 values, highest power first).
void legendre_coefficients(int n, double* coefficients);
// P_n at x, with [lo, hi] mapped onto [-1, 1].
double legendre_value(int n, double x, double lo, double hi);
// The k-th derivative with respect to x of P_n mapped onto [lo, hi].
double legendre_derivative(int n, int k, double x, double lo, double hi);
// Horner's rule: c[0] x^degree + ... + c[degree].
double poly_eval(double x, const double* c, int degree);
// out[0 .. degree - k] = the k-th derivative of the polynomial c of the given degree
// (out holds degree + 1 values).
void poly_derivative(const double* c, double* out, int k, int degree);

// a[0] b[0] + a[sa] b[sb] + ... (count terms) in index order, in single (double) precision.
float strided_dot(const float* a, int64_t sa, const float* b, int64_t sb, int64_t count);
double strided_dot_d(const double* a, int64_t sa, const double* b, int64_t sb, int64_t count);
