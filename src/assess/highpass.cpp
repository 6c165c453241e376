// The zero-phase Butterworth high-pass. liquid-dsp designs the filter: its
// analog prototype, pre-warping, bilinear transform and high-pass mapping
// give the digital poles. Its own second-order sections are single
// precision, and at the corners a shock record asks (1 Hz at 51.2 kHz is
// 2e-5 of the sample rate) their denominators round to a pole at z = 1; so
// the sections are formed here in double from the designed poles, with the
// high-pass's double zero at z = 1 and unit gain at the Nyquist frequency.
#include <complex>

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "assess/error.h"
#include "assess/fit.h"
#include "assess/fixes.h"
#include "assess/limits.h"
#include "assess/record.h"
#include "assess/text.h"

namespace basetrim::assess {

namespace {

static_assert(highpass_order % 2 == 0, "the high-pass is made of second-order sections only");

// One second-order section, b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
struct section {
    double b0, b1, b2, a1, a2;
};

// The sections of the Butterworth high-pass at cutoff fc (a share of the
// sample rate, 0 < fc < 0.5). Throws assess_error when the design fails or
// its poles are not strictly inside the unit circle.
std::vector<section> design(double fc, double corner_hz) {
    constexpr unsigned n = highpass_order;
    liquid_float_complex za[n], pa[n], ka, zd[n], pd[n], kd, zh[n], ph[n];
    const float f = static_cast<float>(fc);
    if (butter_azpkf(n, za, pa, &ka) != LIQUID_OK ||
        bilinear_zpkf(za, 0, pa, n, ka, iirdes_freqprewarp(LIQUID_IIRDES_HIGHPASS, f, 0.0f), zd, pd, &kd) != LIQUID_OK ||
        iirdes_dzpk_lp2hp(zd, pd, n, zh, ph) != LIQUID_OK)
        throw assess_error(text("the high-pass at %g Hz could not be designed", corner_hz));
    std::vector<section> sections;
    for (unsigned i = 0; i < n; ++i) {
        if (!(ph[i].imag() > 0)) continue;  // each conjugate pair once
        const double re = ph[i].real();
        const double im = ph[i].imag();
        const double a1 = -2 * re;
        const double a2 = re * re + im * im;
        if (!(a2 < 1) || !(1 + a1 + a2 > 0))
            throw assess_error(text("the high-pass corner %g Hz is too low for the record's sample rate (%g of it)", corner_hz, fc));
        const double g = (1 - a1 + a2) / 4;
        sections.push_back({g, -2 * g, g, a1, a2});
    }
    if (sections.size() != n / 2)
        throw assess_error(text("the high-pass at %g Hz did not come out as %u pole pairs", corner_hz, n / 2));
    return sections;
}

// Runs the sections over x in place (transposed direct form II), each
// starting in the steady state of a constant input equal to its first input.
void run(const std::vector<section>& sections, std::vector<double>& x) {
    for (const section& s : sections) {
        const double u = x[0];
        const double gain = (s.b0 + s.b1 + s.b2) / (1 + s.a1 + s.a2);
        const double out0 = gain * u;
        double z1 = out0 - s.b0 * u;
        double z2 = s.b2 * u - s.a2 * out0;
        for (double& v : x) {
            const double in = v;
            const double out = s.b0 * in + z1;
            z1 = s.b1 * in - s.a1 * out + z2;
            z2 = s.b2 * in - s.a2 * out;
            v = out;
        }
    }
}

}  // namespace

std::vector<double> highpass_baseline(std::span<const double> t, std::span<const double> a, double corner_hz) {
    check_record(t, a);
    const std::size_t n = a.size();
    const double rate = static_cast<double>(n - 1) / (t.back() - t.front());
    const double duration = static_cast<double>(n) / rate;
    const double nyquist = 0.5 * rate;
    if (!(corner_hz > 0) || !std::isfinite(corner_hz))
        throw assess_error(text("the high-pass corner must be a positive number of Hz; %g was given", corner_hz));
    if (!(corner_hz < nyquist))
        throw assess_error(text("the high-pass corner %g Hz is at or above the Nyquist frequency %g Hz", corner_hz, nyquist));
    if (!(corner_hz * duration >= 1 - corner_slack))
        throw assess_error(text("the high-pass corner %g Hz is below 1 / duration = %g Hz", corner_hz, 1 / duration));
    const std::vector<section> sections = design(corner_hz / rate, corner_hz);

    // Odd reflection about each end's level: the least-squares line through
    // the samples of its end span, taken at the end. About a single end
    // sample, that sample's noise would set the baseline for a corner
    // period into the record.
    const std::size_t pad = std::min(n - 1, static_cast<std::size_t>(std::ceil(highpass_pad_periods * rate / corner_hz)));
    const std::size_t span = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::min(highpass_end_span, highpass_end_periods / corner_hz) * rate), 2, n);
    const double start_level = fit_polynomial(t.first(span), a.first(span), 1).value(t.front());
    const double finish_level = fit_polynomial(t.last(span), a.last(span), 1).value(t.back());
    std::vector<double> x(n + 2 * pad);
    for (std::size_t k = 1; k <= pad; ++k) {
        x[pad - k] = 2 * start_level - a[k];
        x[pad + n - 1 + k] = 2 * finish_level - a[n - 1 - k];
    }
    std::copy(a.begin(), a.end(), x.begin() + static_cast<std::ptrdiff_t>(pad));

    run(sections, x);
    std::reverse(x.begin(), x.end());
    run(sections, x);
    std::reverse(x.begin(), x.end());

    std::vector<double> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = a[i] - x[pad + i];
    return b;
}

}  // namespace basetrim::assess
