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

}  // namespace basetrim::assess
