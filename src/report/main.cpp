// basetrim-report: the report page of a run of basetrim.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "report/failure.h"
#include "report/gather.h"
#include "report/judge.h"
#include "report/options.h"
#include "report/output_file.h"
#include "report/page.h"

int main(int argc, char** argv) {
    using namespace basetrim::report;
    // Options, then the files of the run, then the page. Any failure is one
    // message on standard error and exit status 1.
    try {
        const command_line cl = parse_command_line(argc, argv);
        if (cl.help) {
            std::fputs(cl.help_text.c_str(), stdout);
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                std::fprintf(stderr, "basetrim-report: cannot write to standard output: %s\n", std::strerror(errno));
                return 1;
            }
            return 0;
        }
        // No output over a file of the run, nor two outputs in one file;
        // everything is computed before anything is written.
        const report_request& req = cl.req;
        refuse_output_over_input(req.output_name, req);
        if (!req.json_name.empty()) refuse_output_over_input(req.json_name, req, "--json");
        if (!req.export_name.empty()) refuse_output_over_input(req.export_name, req, "--export");
        refuse_shared_outputs(req);
        const report_data d = gather_report(req);
        const std::string page = report_page(d);
        const std::string summary = req.json_name.empty() ? "" : summary_json(d.judged, d.th, req.ans.input_name);
        const std::string exported =
            req.export_name.empty() ? "" : corrected_text(d.judged, d.th, req.export_candidate);
        write_page(req.output_name, page);
        std::printf("basetrim-report: wrote %s\n", req.output_name.c_str());
        if (!req.json_name.empty()) {
            write_page(req.json_name, summary);
            std::printf("basetrim-report: wrote %s\n", req.json_name.c_str());
        }
        if (!req.export_name.empty()) {
            write_page(req.export_name, exported);
            std::printf("basetrim-report: wrote %s\n", req.export_name.c_str());
        }
        return 0;
    } catch (...) {
        print_failure(stderr);
    }
    return 1;
}
