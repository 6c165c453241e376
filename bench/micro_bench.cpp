// Filter updates per second of each filter-bank kernel on one core, and the
// number formatting and parsing of the large files, before and after.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/samples.h"
#include "core/format.h"

#include "selection/selection.h"
#include "spectrum/engine.h"

namespace {

using namespace basetrim;

// Holds everything filter_bank needs: the time history, the plan built from it, the work area and
// the input signal. One instance is shared by every run of bm_bank, so each target is timed on the
// same input.
struct bank_case {
    time_history th;
    spectrum_plan plan;
    std::unique_ptr<spectrum_work> ts;
    std::vector<double> signal;
};

// A 1 MHz record of 100,000 samples: the full grid of 61 frequencies.
bank_case& the_case() {
    // A function-local static set by a lambda is built once, on the first call. Planning and
    // signal generation therefore stay outside every timed loop.
    static bank_case c = [] {
        bank_case b;
        // 100,000 samples at dt = 1e-6 s (1 MHz) give a record 0.1 s long.
        const int32_t n = 100000;
        b.th.n = n;
        b.th.dt = 1e-6;
        b.th.sr = 1e6;
        answers ans;
        ans.ref_freq[0] = 100;
        ans.ref_amp[0] = 10;
        ans.ref_freq[1] = 1000;
        ans.ref_amp[1] = 100;
        out_text sink;
        // plan_spectrum derives the plan from the answers and the time history. Any text it writes
        // goes to a local sink that is then dropped.
        plan_spectrum(b.plan, ans, b.th, sink);
        b.ts = std::make_unique<spectrum_work>();
        b.signal.resize(n);
        // The signal is a sine of amplitude 50 at 0.013 rad per sample (about 2069 Hz at 1 MHz),
        // decaying to 1/e by sample 50,000. Added to it is a unit sine at 0.0007 rad per sample
        // (about 111 Hz).
        for (int32_t i = 0; i < n; ++i)
            b.signal[i] = 50.0 * std::exp(-i * 2e-5) * std::sin(i * 0.013) + std::sin(i * 0.0007);
        return b;
    }();
    return c;
}

void bm_bank(benchmark::State& state) {
    const bank_target target = static_cast<bank_target>(state.range(0));
    bank_case& c = the_case();
    // A target this machine cannot run is reported as skipped, not timed.
    if (!bank_target_available(target)) {
        state.SkipWithError("target not available on this machine");
        return;
    }
    int32_t div_j = 0;
    for (auto _ : state) {
        int64_t div = filter_bank(*c.ts, c.plan, c.signal, target, div_j);
        // Marking the returned value and the first xmax entry as used stops the compiler from
        // discarding the filter work.
        benchmark::DoNotOptimize(div);
        benchmark::DoNotOptimize(c.ts->xmax[0]);
    }
    // Updates per pass are (n + tail_steps) samples times (nspec + 1) filters. With 61 filters and
    // no tail steps that is 6.1 million. kIsRate divides the total by the elapsed time.
    const double updates = static_cast<double>(c.th.n + c.plan.tail_steps) * (c.plan.nspec + 1);
    state.counters["updates_per_s"] =
        benchmark::Counter(updates * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(bank_target_name(target));
}

// Registers one run per target enum value.
BENCHMARK(bm_bank)
    ->Arg(static_cast<int>(bank_target::scalar))
    ->Arg(static_cast<int>(bank_target::sse2))
    ->Arg(static_cast<int>(bank_target::avx2))
    ->Arg(static_cast<int>(bank_target::avx512))
    ->Unit(benchmark::kMillisecond);

// The result files' "%14.7e" and the trial file's "%12.6g", by snprintf and
// by the to_chars formatter.
std::vector<double> format_values() {
    std::vector<double> v;
    // The exponent (i % 13) − 6 cycles from −6 to 6, so the 4096 values span twelve decades with
    // varied signs and digits.
    for (int i = 0; i < 4096; ++i) v.push_back(std::sin(i * 0.37) * std::pow(10.0, (i % 13) - 6));
    return v;
}

void bm_format_snprintf(benchmark::State& state) {
    const std::vector<double> v = format_values();
    // Range 0 selects the "%14.7e" form and 1 selects "%12.6g". bm_format_to_chars uses the same
    // mapping, so its rows line up with these.
    const char* fmt = state.range(0) ? "%12.6g" : "%14.7e";
    char buf[64];
    for (auto _ : state)
        for (double x : v) benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, fmt, x));
    state.counters["numbers_per_s"] =
        benchmark::Counter(static_cast<double>(v.size() * state.iterations()), benchmark::Counter::kIsRate);
}

void bm_format_to_chars(benchmark::State& state) {
    const std::vector<double> v = format_values();
    out_text out;
    for (auto _ : state) {
        // Clearing on each pass keeps the output from growing across iterations, so every pass
        // formats into the same storage.
        out.clear();
        for (double x : v) {
            if (state.range(0))
                put_g(out, x, 12, 6);
            else
                put_e(out, x, 14, 7);
        }
        benchmark::DoNotOptimize(out.str().data());
    }
    state.counters["numbers_per_s"] =
        benchmark::Counter(static_cast<double>(v.size() * state.iterations()), benchmark::Counter::kIsRate);
}

// A sample line as the records hold it, read by strtod and by the
// from_chars reader.
std::vector<std::string> sample_lines() {
    std::vector<std::string> lines;
    char buf[64];
    for (int i = 0; i < 4096; ++i) {
        // Each line holds a time and an amplitude of up to 250 in exponent form, separated by a
        // space and ending in a newline.
        std::snprintf(buf, sizeof buf, "%.9e %.6e\n", i * 1e-6, std::sin(i * 0.37) * 250.0);
        lines.push_back(buf);
    }
    return lines;
}

void bm_parse_strtod(benchmark::State& state) {
    const std::vector<std::string> lines = sample_lines();
    for (auto _ : state)
        for (const std::string& l : lines) {
            char* end;
            double t = std::strtod(l.c_str(), &end);
            // The second call starts where the first one stopped; strtod skips the separating
            // space.
            double a = std::strtod(end, &end);
            benchmark::DoNotOptimize(t + a);
        }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines.size() * state.iterations()), benchmark::Counter::kIsRate);
}

void bm_parse_from_chars(benchmark::State& state) {
    const std::vector<std::string> lines = sample_lines();
    for (auto _ : state)
        for (const std::string& l : lines) {
            double t, a;
            parse_sample(l, t, a);
            benchmark::DoNotOptimize(t + a);
        }
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines.size() * state.iterations()), benchmark::Counter::kIsRate);
}

// Arg 0 and Arg 1 time the two formats separately.
BENCHMARK(bm_format_snprintf)->Arg(0)->Arg(1);
BENCHMARK(bm_format_to_chars)->Arg(0)->Arg(1);
BENCHMARK(bm_parse_strtod);
BENCHMARK(bm_parse_from_chars);

}  // namespace

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
