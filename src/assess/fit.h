// Least-squares fits shared by the fixes and the checks.
#pragma once

#include <span>
#include <vector>

namespace basetrim::assess {

// A polynomial in the scaled variable s = (x - centre) / scale.
struct polynomial {
    double centre = 0;
    double scale = 1;
    std::vector<double> coefficients;  // coefficients[k] multiplies s^k

    // The polynomial's value at x.
    double value(double x) const;
    // Its derivative with respect to x (not s) at x.
    double slope(double x) const;
};

// Least-squares polynomial of the given order through the points (x, y),
// x rising, found by Householder QR on x centred and scaled to [-1, 1].
// Throws assess_error when the sizes differ or there are too few distinct
// x for the order.
polynomial fit_polynomial(std::span<const double> x, std::span<const double> y, unsigned order);

// A cubic spline on uniform knots, as uniform cubic B-splines: the knots
// start, start + step, ..., start + intervals * step; coefficients[j]
// multiplies the B-spline that starts at start + (j - 3) * step. Outside the
// knots it continues the polynomial of the nearest interval.
struct spline {
    double start = 0;
    double step = 1;
    std::vector<double> coefficients;  // intervals + 3 of them

    double value(double x) const;
    // Its derivative with respect to x at x.
    double slope(double x) const;
};

// Least-squares cubic spline with `intervals` equal intervals from x's first
// to its last value through the points (x, y), x rising. Throws
// assess_error when the sizes differ, intervals is 0, or an interval holds
// too few points to fix the spline.
spline fit_spline(std::span<const double> x, std::span<const double> y, unsigned intervals);

}  // namespace basetrim::assess
