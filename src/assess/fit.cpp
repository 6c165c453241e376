#include "assess/fit.h"

#include <algorithm>
#include <cmath>

#include "assess/error.h"
#include "assess/text.h"

namespace basetrim::assess {

double polynomial::value(double x) const {
    const double s = (x - centre) / scale;
    double sum = 0;
    for (std::size_t k = coefficients.size(); k-- > 0;) sum = sum * s + coefficients[k];
    return sum;
}

double polynomial::slope(double x) const {
    const double s = (x - centre) / scale;
    double sum = 0;
    for (std::size_t k = coefficients.size(); k-- > 1;) sum = sum * s + static_cast<double>(k) * coefficients[k];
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
        if (!(norm > 1e-12 * largest))
            throw assess_error(text("a polynomial of order %u cannot be fitted: too few distinct points", order));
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
        reflect(r.data());
    }

    // Back substitution R c = (Q^T y)[0, cols).
    p.coefficients.assign(cols, 0.0);
    for (std::size_t k = cols; k-- > 0;) {
        double sum = r[k];
        for (std::size_t j = k + 1; j < cols; ++j) sum -= m[j * rows + k] * p.coefficients[j];
        p.coefficients[k] = sum / m[k * rows + k];
    }
    return p;
}

}  // namespace basetrim::assess
