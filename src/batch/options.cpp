/*
 * Declares the command line with CLI11, parses it and checks which options go together before
 * returning a batch_options. Help and --version return early with a flag set, and the caller
 * prints and exits. --index is accepted only on its own; any other run needs --answers, at least
 * one RECORD and a non-empty --out. CLI11 parse errors are rethrown as batch_error pointing to
 * --help, and default_jobs fills in -j only when it was not given.
 */
#include "batch/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "batch/error.h"

namespace basetrim::batch {

// Takes the leading integer of OMP_NUM_THREADS when the string ends after it or a comma follows,
// so "4,2" gives 4. An empty string, "abc" or a value outside 1..4096 falls back to
// hardware_concurrency, which may report 0, hence the final 1.
int default_jobs(const char* omp_num_threads) {
    if (omp_num_threads && *omp_num_threads) {
        char* end = nullptr;
        const long n = std::strtol(omp_num_threads, &end, 10);
        // The range is the same as the -j check, so the default is never a value the option itself
        // would refuse.
        if (end != omp_num_threads && (*end == '\0' || *end == ',') && n >= 1 && n <= 4096)
            return static_cast<int>(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? static_cast<int>(cores) : 1;
}

batch_options parse_command_line(int argc, const char* const* argv) {
    batch_options o;
    CLI::App app{"Runs basetrim and basetrim-report on every channel of the records named, each in a folder\n"
                 "OUT/<record>/<channel> of its own, and writes OUT/index.html and OUT/summary.csv with a row\n"
                 "per channel. A RECORD is a file or a folder (every record file in it: .lvm .csv .tsv .mat\n"
                 ".txt). A rerun keeps the channels that succeeded and does the others again.\n",
                 "basetrim-batch"};
    app.set_help_flag("-h,--help", "Print this help and exit");
    bool want_version = false;
    auto* version = app.add_flag("--version", want_version, "Print the version and exit");
    auto* answers = app.add_option("--answers", o.answers,
                                   "An answers file for basetrim whose input-file answer is the placeholder @RECORD@")
                        ->type_name("TEMPLATE");
    auto* channel = app.add_option("--channel", o.channels,
                                   "A channel's name or 1-based index (repeatable); default: every data channel that "
                                   "holds the record's full length")
                        ->type_name("NAME")
                        ->allow_extra_args(false);  // one value per --channel; RECORDs follow
    // capture_default_str shows the field's initial value, "batch", in the help text.
    auto* out = app.add_option("--out", o.out, "Where the results go")->type_name("FOLDER")->capture_default_str();
    auto* jobs = app.add_option("-j,--jobs", o.jobs,
                                "Runs side by side (default: OMP_NUM_THREADS when set, otherwise the number of cores)")
                     ->type_name("N")
                     ->check(CLI::Range(1, 4096));
    auto* unit = app.add_option("--unit", o.unit, "Convert the channels to this unit and show it in the reports")
                     ->type_name("g|m/s2")
                     ->check(CLI::IsMember({"g", "m/s2"}));
    auto* rate = app.add_option("--sample-rate", o.sample_rate, "The sample rate of files without a time column")
                     ->type_name("HZ");
    auto* ensemble = app.add_option("--ensemble", o.ensemble, "The report's ensemble size (passed to basetrim-report)")
                         ->type_name("N")
                         ->check(CLI::Range(0, 64));
    auto* plan = app.add_option("--plan", o.plan,
                                "Write the work as independent shell commands, one line per channel, instead of "
                                "running it")
                     ->type_name("FILE");
    auto* no_index = app.add_flag("--no-index", o.no_index, "Run the channels but do not write the index");
    auto* index = app.add_option("--index", o.index,
                                 "Build FOLDER/index.html and FOLDER/summary.csv from the finished channel folders "
                                 "in FOLDER, and nothing else")
                      ->type_name("FOLDER");
    // Positional: every argument not taken by an option is collected into records.
    app.add_option("RECORD", o.records, "Record files or folders of record files")->type_name("RECORD");

    // CLI11 signals --help by throwing CallForHelp; catching it returns the help text to the
    // caller instead of printing here.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        o.help = true;
        o.help_text = app.help();
        return o;
    } catch (const CLI::ParseError& e) {
        throw batch_error(std::string(e.what()) + " (see --help)");
    }
    if (version->count() > 0) {
        o.version = true;
        return o;
    }

    // count() tells whether an option was given at all, which a default value cannot; e.g.
    // "--index out -j 2" is refused even though 2 is a legal job count.
    if (index->count() > 0) {
        for (CLI::Option* other : {answers, channel, out, jobs, unit, rate, ensemble, plan, no_index})
            if (other->count() > 0)
                throw batch_error("--index builds the index of a finished batch and nothing else; it cannot be "
                                  "combined with " + other->get_name() + " (see --help)");
        if (!o.records.empty())
            throw batch_error("--index builds the index of a finished batch and takes no RECORD (see --help)");
        if (o.index.empty()) throw batch_error("--index needs a folder (see --help)");
        return o;
    }
    // The emptiness test also refuses an empty argument given explicitly, as in --answers "".
    if (answers->count() == 0 || o.answers.empty())
        throw batch_error("--answers TEMPLATE is required: an answers file whose input-file answer is @RECORD@ "
                          "(see --help)");
    if (o.records.empty()) throw batch_error("name at least one RECORD, a record file or a folder (see --help)");
    if (o.out.empty()) throw batch_error("--out needs a folder name (see --help)");
    // isfinite refuses an infinite rate, which would pass the > 0 test on its own; NaN fails both
    // tests.
    if (rate->count() > 0 && !(o.sample_rate > 0 && std::isfinite(o.sample_rate)))
        throw batch_error("--sample-rate must be a rate above 0 in Hz (see --help)");
    for (const std::string& c : o.channels)
        if (c.empty()) throw batch_error("--channel needs a channel's name or 1-based index (see --help)");
    // Only an absent -j takes the environment's value; a -j given on the command line always wins.
    if (jobs->count() == 0) o.jobs = default_jobs(std::getenv("OMP_NUM_THREADS"));
    return o;
}

}  // namespace basetrim::batch
