/*
 * Runs a bank of second-order recursive filters, one per grid frequency of the plan, over a signal
 * followed by plan.tail_steps zeros. Each filter's largest and smallest response become the
 * positive and negative spectrum. filter_bank picks a vector kernel or the scalar loop, and falls
 * back to the scalar loop to locate a divergence. compute_spectrum reduces the spectra to dmax and
 * ave_slope or records a stop, and checked_spectrum adds the console notes and stops the run on a
 * fault. All filter state lives in the spectrum_work passed in, so each worker needs its own.
 */
#include "spectrum/engine.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/limits.h"
#include "spectrum/bank.h"

namespace basetrim {

namespace {

// Every oscillator starts at rest; the spectra start at zero.
void clear_filters(spectrum_work& w) {
    // Zeroing xmax and xmin keeps the positive spectrum never below 0 and the negative never above
    // 0, even for an all-zero signal.
    for (double* a : {w.x, w.xb, w.xbb, w.yb, w.ybb, w.xmax, w.xmin}) std::memset(a, 0, sizeof(double) * max_grid);
    w.y = 0;
}

// A spectrum value that counts as zero.
bool not_above_tiny(double v) { return !(std::fabs(v) > tiny); }

}  // namespace

int64_t filter_bank_scalar(spectrum_work& w, const spectrum_plan& plan, std::span<const double> signal,
                           int32_t& div_j) {
    clear_filters(w);
    const double* input = signal.data();
    const int64_t n = static_cast<int64_t>(signal.size());
    // E.g. 1000 samples and 200 tail steps run 1200 steps, the last 200 with input 0.
    const int64_t steps = n + plan.tail_steps;
    const int32_t nspec = plan.nspec;
    for (int64_t i = 0; i < steps; ++i) {
        w.y = i < n ? input[i] : 0.0;
        const double y = w.y;
        for (int32_t j = 0; j <= nspec; ++j) {
            // Each response is a weighted sum of the current and two earlier inputs and the two
            // earlier responses, using that frequency's own coefficients.
            double x = plan.b3[j] * w.ybb[j] + plan.b1[j] * y + plan.b2[j] * w.yb[j] + plan.a2[j] * w.xbb[j] +
                       plan.a1[j] * w.xb[j];
            w.x[j] = x;
            if (std::fabs(x) >= diverge_bound) {
                div_j = j;
                // Returning here leaves the lower frequencies advanced by this step, and frequency
                // j with only x updated; the divergence dump prints that state.
                return i;
            }
            if (x > w.xmax[j]) w.xmax[j] = x;
            if (x < w.xmin[j]) w.xmin[j] = x;
            w.xbb[j] = w.xb[j];
            w.xb[j] = x;
            w.ybb[j] = w.yb[j];
            w.yb[j] = y;
        }
    }
    return -1;
}

bool bank_target_available(bank_target target) {
    switch (target) {
        case bank_target::scalar:
        case bank_target::sse2:
            return true;
        case bank_target::avx2:
            // These builtins test the CPU the program runs on, not the one it was built on.
            return __builtin_cpu_supports("avx2");
        case bank_target::avx512:
            return __builtin_cpu_supports("avx512f");
    }
    return false;
}

bank_target best_bank_target() {
    // The widest available kernel is tried first; the scalar loop is never chosen here.
    for (bank_target t : {bank_target::avx512, bank_target::avx2})
        if (bank_target_available(t)) return t;
    return bank_target::sse2;
}

const char* bank_target_name(bank_target target) {
    switch (target) {
        case bank_target::scalar:
            return "scalar";
        case bank_target::sse2:
            return "sse2";
        case bank_target::avx2:
            return "avx2";
        case bank_target::avx512:
            return "avx512";
    }
    return "?";
}

int64_t filter_bank(spectrum_work& w, const spectrum_plan& plan, std::span<const double> signal, bank_target target,
                    int32_t& div_j) {
    // An unavailable target runs the scalar loop, so any target value gives a result.
    if (target == bank_target::scalar || !bank_target_available(target))
        return filter_bank_scalar(w, plan, signal, div_j);
    clear_filters(w);
    bank_args a{plan.a1, plan.a2, plan.b1, plan.b2, plan.b3, signal.data(), static_cast<int64_t>(signal.size()),
                plan.tail_steps, plan.nspec + 1, w.xmax, w.xmin};
    switch (target) {
        case bank_target::avx512:
            bank_avx512(a);
            break;
        case bank_target::avx2:
            bank_avx2(a);
            break;
        // Only sse2 reaches this default, since scalar returned above.
        default:
            bank_sse2(a);
            break;
    }
    // A response that reached the bound shows in the extremes: |x| >= 1e8
    // means x >= 1e8 or x <= -1e8, and no extreme ever takes a NaN.
    for (int32_t j = 0; j <= plan.nspec; ++j)
        if (w.xmax[j] >= diverge_bound || w.xmin[j] <= -diverge_bound) return filter_bank_scalar(w, plan, signal, div_j);
    return -1;
}

spectrum_result compute_spectrum(spectrum_work& w, const spectrum_plan& plan, std::span<const double> signal) {
    spectrum_result r;
    // Both spans view the workspace, so the next computation on w changes them.
    r.pos = std::span<const double>(w.xmax, static_cast<size_t>(plan.nspec) + 1);
    r.neg = std::span<const double>(w.xmin, static_cast<size_t>(plan.nspec) + 1);
    int32_t j_div = 0;
    const int64_t i_div = filter_bank(w, plan, signal, plan.target, j_div);
    // A divergence returns with dmax and ave_slope still 0.
    if (i_div >= 0) {
        r.stop = {spectrum_fault::diverged, i_div, j_div};
        return r;
    }

    // dmax: the largest dB difference of the positive and negative spectrum.
    for (int32_t j = 0; j <= plan.nspec; ++j) {
        // E.g. xmax 2 and xmin -0.2 give |20 log10 10| = 20 dB. The check below replaces any value
        // from a spectrum at or near zero, whatever the division gave.
        double d = std::fabs(20.0 * std::log10(std::fabs(w.xmax[j] / w.xmin[j])));
        if (not_above_tiny(w.xmax[j]) || not_above_tiny(w.xmin[j])) {
            ++r.one_sided;
            d = one_sided_db;
        }
        if (d > r.dmax) r.dmax = d;
    }

    // ave_slope: the dB departure of both spectra from the reference line,
    // summed over the reference band. Entry nspec+1 has zero spectra, so the
    // walk stops there at the latest (the set-up refuses a band above it).
    double sum = 0;
    for (int32_t j = 0; j <= plan.nspec + 1; ++j) {
        // The walk stops at the first frequency above the band's upper edge and skips those below
        // its lower edge.
        if (plan.fn[j] > plan.ref_freq[1]) break;
        if (plan.fn[j] < plan.ref_freq[0]) continue;
        // Each in-band frequency adds two departures. E.g. xmax at 10 times ref adds 20 dB, and
        // xmin at -0.1 times ref adds 20 dB more.
        sum = sum + std::fabs(20.0 * std::log10(std::fabs(w.xmax[j] / plan.ref[j])));
        sum = sum + std::fabs(20.0 * std::log10(std::fabs(w.xmin[j] / plan.ref[j])));
        // These checks come after the additions, so a stop discards the sum and leaves ave_slope
        // at 0. At entry nspec+1 the positive check fails with a j above nspec, which
        // describe_spectrum_stop reports as a band past the last frequency.
        if (!(plan.ref[j] > tiny)) {
            r.stop = {spectrum_fault::reference_not_positive, -1, j};
            return r;
        }
        if (!(w.xmax[j] > tiny)) {
            r.stop = {spectrum_fault::positive_not_positive, -1, j};
            return r;
        }
    }
    r.ave_slope = sum;
    return r;
}

void print_spectrum_notes(out_text& con, const spectrum_work& w, const spectrum_plan& plan, const spectrum_result& r) {
    if (r.stop.fault == spectrum_fault::diverged) {
        const int32_t j = r.stop.j;
        con.printf("\n Error:  i=%ld \n", static_cast<long>(r.stop.step));
        con.printf("\n f[%ld]=%14.6g  x=%14.6g  xb=%14.6g  xbb=%14.6g\n", static_cast<long>(j), plan.fn[j], w.x[j],
                   w.xb[j], w.xbb[j]);
        con.printf("\n y=%14.6g  yb=%14.6g  ybb=%14.6g \n", w.y, w.yb[j], w.ybb[j]);
        con.printf("\n a1=%8.4g a2=%8.4g b1=%8.4g b2=%8.4g b3=%8.4g \n", plan.a1[j], plan.a2[j], plan.b1[j],
                   plan.b2[j], plan.b3[j]);
        return;
    }
    // This is the same test as the dmax loop, so there is one warning line per frequency counted
    // in one_sided.
    if (r.one_sided > 0)
        for (int32_t j = 0; j <= plan.nspec; ++j)
            if (not_above_tiny(w.xmax[j]) || not_above_tiny(w.xmin[j]))
                con.printf("\n Warning: %8.4g %8.4g %8.4g \n", plan.fn[j], w.xmax[j], w.xmin[j]);
    const int32_t j = r.stop.j;
    if (r.stop.fault == spectrum_fault::reference_not_positive)
        con.printf("\n ref[%ld]= %8.4g\n", static_cast<long>(j), plan.ref[j]);
    else if (r.stop.fault == spectrum_fault::positive_not_positive)
        con.printf("\n xmax[%ld]= %8.4g\n", static_cast<long>(j), w.xmax[j]);
}

spectrum_result checked_spectrum(out_text& con, spectrum_work& w, const spectrum_plan& plan,
                                 std::span<const double> signal) {
    spectrum_result r = compute_spectrum(w, plan, signal);
    // The notes are printed before the fatal stop, so the dump comes before the message on the
    // console.
    print_spectrum_notes(con, w, plan, r);
    if (!r.ok()) fatal_stop(stop_concern::spectrum, describe_spectrum_stop(plan, r));
    return r;
}

std::string describe_spectrum_stop(const spectrum_plan& plan, const spectrum_result& r) {
    // snprintf cuts any message longer than the buffer.
    char text[512];
    const int32_t j = r.stop.j;
    const double last = plan.fn[plan.nspec];
    switch (r.stop.fault) {
        case spectrum_fault::none:
            return "";
        case spectrum_fault::diverged:
            std::snprintf(text, sizeof text,
                          "the response of the %g Hz oscillator reached %g at step %ld: the signal's amplitudes "
                          "are too large (or not finite) for the spectrum",
                          plan.fn[j], diverge_bound, static_cast<long>(r.stop.step));
            break;
        case spectrum_fault::reference_not_positive:
            std::snprintf(text, sizeof text,
                          "the reference line is %g at %g Hz; it must stay above 0 over the reference band: answer "
                          "reference amplitudes above 0",
                          plan.ref[j], plan.fn[j]);
            break;
        case spectrum_fault::positive_not_positive:
            // A j above nspec only comes from the band walk reaching entry nspec+1.
            if (j > plan.nspec)
                std::snprintf(text, sizeof text,
                              "the reference band (%g Hz to %g Hz) reaches past the spectrum's last frequency, "
                              "%g Hz (a tenth of the sample rate, at most %g Hz): answer a second coordinate at or "
                              "below %g Hz",
                              plan.ref_freq[0], plan.ref_freq[1], last, grid_cap, last);
            else
                std::snprintf(text, sizeof text,
                              "the positive spectrum is %g at %g Hz, inside the reference band: the signal has no "
                              "positive response there",
                              r.pos[j], plan.fn[j]);
            break;
    }
    return text;
}

}  // namespace basetrim
