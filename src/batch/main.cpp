// basetrim-batch: many records and channels through basetrim and
// basetrim-report, with an index of the results.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>

#include "batch/answers_template.h"
#include "batch/channel_run.h"
#include "batch/error.h"
#include "batch/files.h"
#include "batch/index.h"
#include "batch/options.h"
#include "batch/plan.h"
#include "batch/records.h"
#include "batch/runner.h"
#include "batch/spawn.h"

namespace {

using namespace basetrim::batch;
namespace fs = std::filesystem;

// Makes the path absolute against the current directory and removes "." and ".." parts lexically,
// without following symlinks, so it stays valid from any working directory.
std::string absolute(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

// Help and version return first. --index returns before any template or record is read, because
// parse_command_line has already refused every other option alongside it.
int main_checked(int argc, char** argv) {
    const batch_options o = parse_command_line(argc, argv);
    if (o.help) {
        std::fputs(o.help_text.c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("basetrim-batch %s\n", BASETRIM_VERSION);
        return 0;
    }
    if (!o.index.empty()) {
        const index_result r = write_index(o.index);
        std::printf("basetrim-batch: wrote %s/index.html and %s/summary.csv (%zu channels)\n", o.index.c_str(),
                    o.index.c_str(), r.rows);
        // A run with failed channels still writes both files but exits with 1.
        if (r.failed == 0) return 0;
        std::fprintf(stderr, "basetrim-batch: %zu of %zu channels failed; their rows say why\n", r.failed, r.rows);
        return 1;
    }

    // Everything that can be wrong with the options, the template, the
    // programs and the records' names is found before anything is written.
    batch_setup setup;
    setup.opt = o;
    setup.tmpl = load_template(o.answers);
    setup.out = absolute(o.out);
    // The error_code overloads keep a failed stat from throwing, so an --out that does not exist
    // yet passes this test.
    std::error_code ec;
    if (fs::exists(setup.out, ec) && !fs::is_directory(setup.out, ec))
        throw batch_error(o.out + ": --out names a file that is not a folder");
    const std::vector<std::string> records = expand_records(o.records, setup.out);
    // The programs are looked up only for a direct run; the plan's lines call this program itself.
    if (o.plan.empty()) {
        setup.basetrim = find_program("basetrim", "BASETRIM");
        setup.report = find_program("basetrim-report", "BASETRIM_REPORT");
    }
    std::vector<record_work> work;
    for (const std::string& r : records) work.push_back(plan_record(r, o));

    if (!o.plan.empty()) {
        // The path of the running executable, read through /proc, so that each planned line calls
        // this same binary.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        const std::vector<std::string> lines = plan_lines(self, o, absolute(o.answers), setup.out, work);
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        write_file_replacing(o.plan, text);
        for (const record_work& w : work)
            for (const std::string& s : w.skipped)
                std::printf("%s: channel %s skipped: shorter than the record\n", w.record.c_str(), s.c_str());
        std::printf("basetrim-batch: wrote %s (%zu commands); when they have all run:\n%s --index %s\n",
                    o.plan.c_str(), lines.size(), shell_quote(self).c_str(), shell_quote(setup.out).c_str());
        return 0;
    }
    return run_batch(setup, work);
}

}  // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, a write to a closed pipe returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // Every exception ends here with one message on stderr and exit status 1.
    try {
        return main_checked(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("basetrim-batch: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "basetrim-batch: %s\n", e.what());
    } catch (...) {
        std::fputs("basetrim-batch: an unexpected failure\n", stderr);
    }
    return 1;
}
