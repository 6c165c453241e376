#include "input/samples.h"

#include <cmath>
#include <string>

#include "core/limits.h"

namespace basetrim {

namespace {

// parse_sample, returning the characters taken up to the end of the
// amplitude, 0 when the line does not yield both numbers.
size_t scan_sample(std::string_view line, double& time, double& amp) {
    size_t used = parse_double(line, time);
    if (used == 0) return 0;
    std::string_view rest = line.substr(used);
    if (line.find(',') != std::string_view::npos) {
        // "%lf, %lf": the comma follows the first number directly.
        if (rest.empty() || rest.front() != ',') return 0;
        rest.remove_prefix(1);
        ++used;
    }
    size_t amp_used = parse_double(rest, amp);
    return amp_used == 0 ? 0 : used + amp_used;
}

}  // namespace

bool parse_sample(std::string_view line, double& time, double& amp) { return scan_sample(line, time, amp) != 0; }

namespace {

bool is_blank(std::string_view line) {
    for (char c : line)
        if (!is_space(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void read_samples(time_history& th, text_in& in, out_text& con, int64_t header_count) {
    th.xa.clear();
    th.amp_in.clear();
    int64_t line_no = header_count;
    int64_t bad_time_line = 0;  // first line whose time is not finite
    bool more = false;          // sample lines beyond the capacity
    // A line longer than 299 characters is read in pieces; only its first
    // piece may be a sample. The last header piece may leave a line open too.
    bool in_line = header_count > 0 && !in.line_ended();
    while (in.read_line()) {
        ++line_no;
        const bool rest_of_line = in_line;
        in_line = !in.line_ended();
        if (rest_of_line) continue;
        std::string_view line = in.line();
        if (is_blank(line) && !in_line) continue;  // blank 299 characters and more are a bad line
        if (th.xa.size() == static_cast<size_t>(max_samples)) {
            more = true;
            break;
        }
        double t, a;
        const size_t used = scan_sample(line, t, a);
        if (used == 0) {
            std::string shown(line.substr(0, 60));
            while (!shown.empty() && is_space(static_cast<unsigned char>(shown.back()))) shown.pop_back();
            stop_run(con, stop_concern::input_file, "line %ld of the input file %s does not hold a time and an amplitude: \"%s\"",
                     static_cast<long>(line_no), in.name().c_str(), shown.c_str());
        }
        if (in_line && used == in.line_bytes() && in.peek() != ',' && !is_space(in.peek()))
            stop_run(con, stop_concern::input_file,
                     "line %ld of the input file %s is longer than %ld characters and its amplitude "
                     "goes on past them",
                     static_cast<long>(line_no), in.name().c_str(), static_cast<long>(line_capacity - 1));
        if (!std::isfinite(t) && bad_time_line == 0) bad_time_line = line_no;
        th.xa.push_back(t);
        th.amp_in.push_back(a);
    }
    if (in.failed())
        stop_run(con, stop_concern::input_file, "cannot read the input file %s (%s)", in.name().c_str(), error_text(in.error()).c_str());
    if (more)
        con.printf("\n Warning: the input file holds more than %ld samples; only the first %ld are used. \n",
                   static_cast<long>(max_samples), static_cast<long>(max_samples));

    th.n = static_cast<int32_t>(th.xa.size());
    double first = th.n > 0 ? th.xa[0] : 0.0;
    th.xlast = th.n > 0 ? th.xa[th.n - 1] : 0.0;
    th.ascending = true;
    for (int32_t i = 1; i < th.n; ++i)
        if (!(th.xa[i] >= th.xa[i - 1])) {
            th.ascending = false;
            break;
        }

    // Time base: the samples are taken to be evenly spaced.
    double duration = th.xlast - first;
    th.dt = duration / static_cast<double>(th.n - 1);
    th.xone = first;
    con.printf("\n R2 xone = %8.4g  xa[0]=%8.4g \n", first, first);
    th.sr = 1.0 / th.dt;
    con.printf("\n delta t = %lf ", th.dt);
    con.printf("\n n = %ld \n", static_cast<long>(th.n));

    if (th.n < 2)
        stop_run(con, stop_concern::record, "the input file holds %ld sample%s; at least 2 are needed for a time base",
                 static_cast<long>(th.n), th.n == 1 ? "" : "s");
    if (bad_time_line)
        stop_run(con, stop_concern::record, "the time on line %ld of the input file is not finite", static_cast<long>(bad_time_line));
    if (!(duration > 0))
        stop_run(con, stop_concern::record, "the last time %g is not after the first time %g; the record must span a time",
                 th.xlast, first);
    if (th.xlast < 0)
        stop_run(con, stop_concern::record, "the last time %g is below zero; the record must end at time zero or later",
                 th.xlast);
    if (!(th.dt >= min_sample_interval))
        stop_run(con, stop_concern::record, "the sample interval %g s is too short; it must be at least %g s", th.dt,
                 min_sample_interval);
}

}  // namespace basetrim
