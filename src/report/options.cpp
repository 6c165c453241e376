/*
 * Turns the command line into a command_line holding the report_request. The options are declared
 * with CLI11 and parsed; then the judging options are checked by hand, and req.judge is filled
 * only for those given, so absent ones keep their defaults. Help and version end early, with
 * cl.help set and the text to print. The run's files come either from an answers file read into
 * req, or from all seven one-by-one options, never a mix of the two.
 */
#include "report/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <vector>

#include "report/answers_file.h"

namespace basetrim::report {

command_line parse_command_line(int argc, const char* const* argv) {
    command_line cl;
    report_request& req = cl.req;
    answers& a = req.ans;
    std::string answers_name;
    std::pair<double, double> first, second;

    // The options; CLI11 rejects unknown options, missing values and
    // values that are not numbers.
    CLI::App app{"Writes one self-contained HTML page that shows a run of basetrim: the record with the\n"
                 "chosen baseline, the velocity before and after the correction, the shock response\n"
                 "spectra before and after against the reference line, and a table of the measures and\n"
                 "the answers. Name the run's files with --answers, the answers file that was piped into\n"
                 "basetrim (run from the same working directory), or one by one with --input, --baseline,\n"
                 "--corrected, --srs, --coef, --first and --second.\n",
                 "basetrim-report"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    // The version text reaches the caller through CallForVersion, caught below.
    app.set_version_flag("--version",
                         "basetrim-report " BASETRIM_VERSION "\n"
                         "Writes the HTML page of a run of basetrim. Manual: man basetrim-report",
                         "Print the version and exit");
    auto* ans_opt = app.add_option("-a,--answers", answers_name,
                                   "Answers file of the run: the tokens piped into basetrim, in the order of its prompts")
                        ->type_name("FILE");
    // The seven options are kept together, so the clash with --answers and the check for missing
    // options both go through them in this order.
    CLI::Option* one_by_one[] = {
        app.add_option("-i,--input", a.input_name, "Input record (time and amplitude)")->type_name("FILE"),
        app.add_option("--baseline", a.baseline_name, "Output file 1: the chosen baseline")->type_name("FILE"),
        app.add_option("--corrected", a.corrected_name, "Output file 2: the corrected record")->type_name("FILE"),
        app.add_option("--srs", a.srs_name, "SRS output file 3: spectrum of the corrected record")->type_name("FILE"),
        app.add_option("--coef", a.coef_name, "Coefficient file: knots of the chosen baseline")->type_name("FILE"),
        app.add_option("--first", first, "First reference coordinate: frequency (Hz) and amplitude")
            ->type_name("FREQ AMP"),
        app.add_option("--second", second, "Second reference coordinate: frequency (Hz) and amplitude")
            ->type_name("FREQ AMP"),
    };
    // capture_default_str shows the value req.output_name held before parsing as the default in
    // the help.
    app.add_option("-o,--output", req.output_name, "The report page to write")
        ->type_name("FILE")
        ->capture_default_str();

    // Judging the answer.
    double event_time = 0, expected_dv = 0;
    std::pair<double, double> low_band;
    std::vector<std::string> export_args;
    auto* event_opt = app.add_option("--event", event_time,
                                     "The shock's event time in seconds, instead of finding it in the record")
                          ->type_name("SECONDS");
    auto* dv_opt = app.add_option("--expected-dv", expected_dv,
                                  "The event's expected velocity change (for example from the drop height), in m/s "
                                  "with --unit, else in the record's unit times seconds")
                       ->type_name("M/S");
    auto* band_opt = app.add_option("--low-band", low_band,
                                    "The low band of the spectral checks, instead of the one the record suggests")
                         ->type_name("F1 F2");
    // Values outside 0 to 64 are rejected during parsing.
    app.add_option("--ensemble", req.ensemble,
                   "Independent searches beside the run, to show the spread of its answer (0 for none)")
        ->type_name("N")
        ->capture_default_str()
        ->check(CLI::Range(0, 64));
    app.add_option("--unit", req.unit, "The record's unit, so that velocities are shown in m/s: g or m/s2")
        ->type_name("UNIT")
        ->check(CLI::IsMember({"g", "m/s2"}));
    app.add_option("--json", req.json_name, "Write a summary of the checks and the candidates as JSON")
        ->type_name("FILE");
    // Takes exactly two strings: the candidate's name first, then the file.
    app.add_option("--export", export_args,
                   "Write the corrected record of candidate NAME (recommended for the recommended one) as output "
                   "file 2 is written")
        ->type_name("NAME FILE")
        ->expected(2);

    // CLI11 signals help and version by throwing. Both return at once with help set and skip every
    // later check. Any other parse error becomes a report_error with a pointer to --help.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        cl.help = true;
        cl.help_text = app.help();
        return cl;
    } catch (const CLI::CallForVersion& e) {
        cl.help = true;
        cl.help_text = std::string(e.what()) + "\n";
        return cl;
    } catch (const CLI::ParseError& e) {
        throw report_error(std::string(e.what()) + " (see --help)");
    }

    // count() tells a given option from its default of 0, so req.judge.event_time changes only
    // when --event appears.
    if (event_opt->count() > 0) {
        if (!std::isfinite(event_time)) throw report_error("--event must be a finite time in seconds (see --help)");
        req.judge.event_time = event_time;
    }
    if (dv_opt->count() > 0) {
        // !(x > 0) also rejects NaN, which fails every comparison.
        if (!(expected_dv > 0) || !std::isfinite(expected_dv))
            throw report_error("--expected-dv must be a velocity change above 0 (see --help)");
        req.judge.expected_dv = expected_dv;
    }
    if (band_opt->count() > 0) {
        // F1 must be above 0 and below F2, and NaN fails these comparisons. An infinite F2 passes
        // them, so it is rejected separately; for example, "--low-band 5 2" fails.
        if (!(low_band.first > 0 && low_band.second > low_band.first) || !std::isfinite(low_band.second))
            throw report_error("--low-band needs two frequencies 0 < F1 < F2 in Hz (see --help)");
        req.judge.band_f1 = low_band.first;
        req.judge.band_f2 = low_band.second;
    }
    if (!export_args.empty()) {
        req.export_candidate = export_args[0];
        req.export_name = export_args[1];
        // Empty strings given as arguments are rejected here, since CLI11 accepts them.
        if (req.export_candidate.empty() || req.export_name.empty())
            throw report_error("--export needs a candidate's name and a file name (see --help)");
    }

    // Either the answers file, or every file and coordinate.
    if (ans_opt->count() > 0) {
        // Any one-by-one option beside --answers is an error. read_answers_file fills req,
        // including the reference coordinates, so first and second are never used on this path.
        for (CLI::Option* o : one_by_one)
            if (o->count() > 0)
                throw report_error("--answers names every file and coordinate of the run; it cannot be combined with " +
                                   o->get_name() + " (see --help)");
        read_answers_file(answers_name, req);
        return cl;
    }
    // Lists every absent option in declaration order, for example "--srs, --coef".
    std::string missing;
    for (CLI::Option* o : one_by_one)
        if (o->count() == 0) missing += (missing.empty() ? "" : ", ") + o->get_name();
    if (!missing.empty())
        throw report_error("give --answers FILE, or name the run's files and coordinates; missing: " + missing +
                           " (see --help)");
    // --first and --second are number pairs already checked by CLI11, so only the five file names
    // are tested for emptiness.
    for (const std::string* name : {&a.input_name, &a.baseline_name, &a.corrected_name, &a.srs_name, &a.coef_name})
        if (name->empty()) throw report_error("a file name is empty (see --help)");
    // The reference coordinates are copied into the answers only on this path.
    a.ref_freq[0] = first.first;
    a.ref_amp[0] = first.second;
    a.ref_freq[1] = second.first;
    a.ref_amp[1] = second.second;
    return cl;
}

}  // namespace basetrim::report
