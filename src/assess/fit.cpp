/*
 * Fits y against x by least squares, with a polynomial or a uniform cubic B-spline, and evaluates
 * either fit and its slope. fit_polynomial maps x to s = (x - centre) / scale, so that the first
 * and last points fall at -1 and +1, and solves the power design matrix by Householder QR. value
 * and slope use the same mapping. fit_spline places intervals + 3 coefficients over equal steps
 * from the first point to the last. It builds normal equations through piece_of and basis and
 * solves them by Cholesky. Both fits throw assess_error when the sizes differ or the points cannot
 * fix the unknowns.
 */
#include "assess/fit.h"

#include <algorithm>
#include <cmath>

#include "assess/error.h"
#include "assess/text.h"

namespace basetrim::assess {

double polynomial::value(double x) const {
    const double s = (x - centre) / scale;
    double sum = 0;
    // Horner's rule runs from the highest coefficient down. For coefficients {1, 2, 3} at s = 0.5
    // it gives (3 * 0.5 + 2) * 0.5 + 1 = 2.75.
    for (std::size_t k = coefficients.size(); k-- > 0;) sum = sum * s + coefficients[k];
    return sum;
}

double polynomial::slope(double x) const {
    const double s = (x - centre) / scale;
    double sum = 0;
    for (std::size_t k = coefficients.size(); k-- > 1;) sum = sum * s + static_cast<double>(k) * coefficients[k];
    // The sum is the derivative with respect to s; dividing by scale applies the chain rule,
    // giving the derivative with respect to x.
    return sum / scale;
}

polynomial fit_polynomial(std::span<const double> x, std::span<const double> y, unsigned order) {
    const std::size_t rows = x.size();
    const std::size_t cols = order + 1;
    if (y.size() != rows)
        throw assess_error(text("a fit was given %zu abscissae but %zu values", rows, y.size()));
    if (rows < cols)
        throw assess_error(text("a polynomial of order %u needs at least %zu points; %zu were given", order, cols, rows));
    polynomial p;
    p.centre = (x.front() + x.back()) * 0.5;
    p.scale = (x.back() - x.front()) * 0.5;
    // When all x are equal the scale falls back to 1, so every s is 0. The power columns past the
    // constant are then zero, and the norm check below throws for any order of 1 or more.
    if (!(p.scale > 0)) p.scale = 1;

    // Column-major design matrix of powers of s, and the right-hand side.
    std::vector<double> m(rows * cols);
    for (std::size_t i = 0; i < rows; ++i) {
        const double s = (x[i] - p.centre) / p.scale;
        double power = 1;
        for (std::size_t k = 0; k < cols; ++k) {
            m[k * rows + i] = power;
            power *= s;
        }
    }
    std::vector<double> r(y.begin(), y.end());

    // Householder reflections make m upper triangular and apply Q^T to r.
    double largest = 0;
    for (std::size_t k = 0; k < cols; ++k) {
        double* col = &m[k * rows];
        double norm = 0;
        for (std::size_t i = k; i < rows; ++i) norm += col[i] * col[i];
        norm = std::sqrt(norm);
        largest = std::max(largest, norm);
        // The threshold is relative to the largest column norm seen so far. A column whose
        // remainder is negligible depends on the earlier columns, for instance when there are
        // fewer distinct x than cols.
        if (!(norm > 1e-12 * largest))
            throw assess_error(text("a polynomial of order %u cannot be fitted: too few distinct points", order));
        // Choosing alpha with the opposite sign of col[k] keeps v[0] = col[k] - alpha from
        // cancelling. After the reflection the diagonal entry becomes alpha, which is nonzero
        // because norm passed the check.
        const double alpha = col[k] > 0 ? -norm : norm;
        std::vector<double> v(col + k, col + rows);
        v[0] -= alpha;
        double vv = 0;
        for (double e : v) vv += e * e;
        auto reflect = [&](double* target) {
            double dot = 0;
            for (std::size_t i = k; i < rows; ++i) dot += v[i - k] * target[i];
            const double factor = 2 * dot / vv;
            for (std::size_t i = k; i < rows; ++i) target[i] -= factor * v[i - k];
        };
        for (std::size_t j = k; j < cols; ++j) reflect(&m[j * rows]);
        // The same reflection is applied to r, so that r accumulates Q^T y. Its first cols entries
        // then feed the back substitution.
        reflect(r.data());
    }

    // Back substitution R c = (Q^T y)[0, cols).
    p.coefficients.assign(cols, 0.0);
    for (std::size_t k = cols; k-- > 0;) {
        double sum = r[k];
        for (std::size_t j = k + 1; j < cols; ++j) sum -= m[j * rows + k] * p.coefficients[j];
        // Only the upper triangle is read, so the reflected values left below the diagonal do no
        // harm.
        p.coefficients[k] = sum / m[k * rows + k];
    }
    return p;
}

namespace {

// The interval of x (clamped to the spline's) and the four B-spline values
// (or slopes, times step) there at the local coordinate u.
struct spline_piece {
    std::size_t first;  // index of the first of the four coefficients
    double u;           // local coordinate in the interval; outside [0, 1] beyond the knots
};

spline_piece piece_of(const spline& s, double x) {
    const std::size_t intervals = s.coefficients.size() - 3;
    const double position = (x - s.start) / s.step;
    const double floor = std::floor(position);
    // The interval index is clamped to [0, intervals - 1], so points beyond the knots extrapolate
    // the end cubic with u outside [0, 1]. With start 0, step 0.5 and 4 intervals: x = 1.3 gives
    // position 2.6, i = 2, u = 0.6. x = 2.0 gives position 4, which is clamped to i = 3, u = 1.
    const std::size_t i = position <= 0 ? 0
                          : floor >= static_cast<double>(intervals - 1) ? intervals - 1
                                                                        : static_cast<std::size_t>(floor);
    return {i, position - static_cast<double>(i)};
}

// These are the four uniform cubic B-spline weights at u. They sum to 1, so equal coefficients
// give a constant.
void basis(double u, double b[4]) {
    const double v = 1 - u;
    b[0] = v * v * v / 6;
    b[1] = (3 * u * u * u - 6 * u * u + 4) / 6;
    b[2] = (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6;
    b[3] = u * u * u / 6;
}

// These are the derivatives of basis with respect to u. spline::slope divides their sum by step to
// get the slope in x.
void basis_slope(double u, double d[4]) {
    const double v = 1 - u;
    d[0] = -v * v / 2;
    d[1] = (3 * u * u - 4 * u) / 2;
    d[2] = (-3 * u * u + 2 * u + 1) / 2;
    d[3] = u * u / 2;
}

}  // namespace

double spline::value(double x) const {
    const spline_piece p = piece_of(*this, x);
    double b[4];
    basis(p.u, b);
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += b[k] * coefficients[p.first + k];
    return sum;
}

double spline::slope(double x) const {
    const spline_piece p = piece_of(*this, x);
    double d[4];
    basis_slope(p.u, d);
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += d[k] * coefficients[p.first + k];
    return sum / step;
}

spline fit_spline(std::span<const double> x, std::span<const double> y, unsigned intervals) {
    if (y.size() != x.size())
        throw assess_error(text("a fit was given %zu abscissae but %zu values", x.size(), y.size()));
    if (intervals == 0) throw assess_error("a spline needs at least one interval");
    const std::size_t cols = intervals + 3;
    if (x.size() < cols)
        throw assess_error(text("a spline of %u intervals needs at least %zu points; %zu were given", intervals, cols,
                                x.size()));
    spline s;
    s.start = x.front();
    // The knots are spaced evenly from x.front() to x.back(), so x must rise for step to be
    // positive.
    s.step = (x.back() - x.front()) / intervals;
    if (!(s.step > 0)) throw assess_error("a spline cannot be fitted: the points do not span an interval");
    s.coefficients.assign(cols, 0.0);

    // Normal equations: each point touches four neighbouring coefficients,
    // so the matrix is banded (three off-diagonals); kept dense, it is small.
    std::vector<double> m(cols * cols, 0.0), rhs(cols, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const spline_piece p = piece_of(s, x[i]);
        double b[4];
        basis(p.u, b);
        for (int r = 0; r < 4; ++r) {
            rhs[p.first + r] += b[r] * y[i];
            // Each point adds b b^T into the four-by-four block at p.first. Rows and columns that
            // no point touches stay zero.
            for (int c = 0; c < 4; ++c) m[(p.first + r) * cols + p.first + c] += b[r] * b[c];
        }
    }

    // Cholesky factor L L^T, then the two substitutions.
    for (std::size_t j = 0; j < cols; ++j) {
        double d = m[j * cols + j];
        for (std::size_t k = 0; k < j; ++k) d -= m[j * cols + k] * m[j * cols + k];
        // A zero diagonal means no point weights that coefficient. A pivot below 1e-12 of its
        // diagonal means that coefficient's column is nearly dependent on the earlier ones.
        if (!(d > 1e-12 * m[j * cols + j]) || !(m[j * cols + j] > 0))
            throw assess_error(text("a spline of %u intervals cannot be fitted: an interval holds too few points",
                                    intervals));
        const double root = std::sqrt(d);
        m[j * cols + j] = root;
        for (std::size_t i = j + 1; i < cols; ++i) {
            double e = m[i * cols + j];
            for (std::size_t k = 0; k < j; ++k) e -= m[i * cols + k] * m[j * cols + k];
            m[i * cols + j] = e / root;
        }
    }
    std::vector<double>& c = s.coefficients;
    for (std::size_t i = 0; i < cols; ++i) {
        double e = rhs[i];
        for (std::size_t k = 0; k < i; ++k) e -= m[i * cols + k] * c[k];
        c[i] = e / m[i * cols + i];
    }
    for (std::size_t i = cols; i-- > 0;) {
        double e = c[i];
        // Back substitution with L^T reads L's entries transposed, as m[k * cols + i] with k > i.
        for (std::size_t k = i + 1; k < cols; ++k) e -= m[k * cols + i] * c[k];
        c[i] = e / m[i * cols + i];
    }
    return s;
}

}  // namespace basetrim::assess
