// basetrim-report: the report page of a run of basetrim.
#include <cstdio>

#include "report/failure.h"
#include "report/gather.h"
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
            return 0;
        }
        refuse_output_over_input(cl.req.output_name, cl.req);
        const report_data d = gather_report(cl.req);
        write_page(cl.req.output_name, report_page(d));
        std::printf("basetrim-report: wrote %s\n", cl.req.output_name.c_str());
        return 0;
    } catch (...) {
        print_failure(stderr);
    }
    return 1;
}
