#include "run/files.h"

#include <string>

namespace basetrim {

namespace {

void report(out_text& con, bool opened, const std::string& name) {
    if (opened)
        con.printf(" File: %s opened. \n", name.c_str());
    else
        con.printf(" Failed to open file: %s \n", name.c_str());
}

}  // namespace

void open_files(run_files& f, answers& ans, dialogue& d) {
    d.con.put("\n\n The input file must have two columns:  time(sec) & amplitude(units) ");

    ans.input_name = d.ask_name(answer_input);
    f.input_file.open(ans.input_name);

    ans.baseline_name = d.ask_name(answer_baseline);
    f.results.baseline_file.open_replacing(ans.baseline_name);

    ans.corrected_name = d.ask_name(answer_corrected);
    f.results.corrected_file.open_replacing(ans.corrected_name);

    ans.srs_name = d.ask_name(answer_srs);
    f.results.srs_file.open_replacing(ans.srs_name);

    f.trials.out.open(trial_file_name, "w");

    report(d.con, f.input_file.is_open(), ans.input_name);
    report(d.con, f.results.baseline_file.is_open(), ans.baseline_name);
    report(d.con, f.results.corrected_file.is_open(), ans.corrected_name);

    struct {
        bool open;
        const char* what;
        const std::string& name;
        int err;
        stop_concern concern;
    } const checks[] = {
        {f.input_file.is_open(), "the input file", ans.input_name, f.input_file.error(), stop_concern::input_file},
        {f.results.baseline_file.is_open(), "output file 1", ans.baseline_name, f.results.baseline_file.error(),
         stop_concern::result_file},
        {f.results.corrected_file.is_open(), "output file 2", ans.corrected_name, f.results.corrected_file.error(),
         stop_concern::result_file},
        {f.results.srs_file.is_open(), "SRS output file 3", ans.srs_name, f.results.srs_file.error(),
         stop_concern::result_file},
        {f.trials.out.is_open(), "the trial file", f.trials.out.name(), f.trials.out.error(), stop_concern::trial_file},
    };
    for (const auto& c : checks)
        if (!c.open)
            stop_run(d.con, c.concern, "cannot open %s %s (%s)", c.what, c.name.c_str(), error_text(c.err).c_str());

    ans.coef_name = d.ask_name(answer_coef);
    if (!f.results.coef_file.open_replacing(ans.coef_name))
        stop_run(d.con, stop_concern::result_file, "cannot open the coefficient file %s (%s)", ans.coef_name.c_str(),
                 error_text(f.results.coef_file.error()).c_str());
}

}  // namespace basetrim
