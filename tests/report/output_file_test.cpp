// Where the report page goes: never over a file of the run, and never half
// written over an earlier page.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "report/output_file.h"
#include "report_support.h"
#include "support/harness.h"

namespace {

using namespace basetrim::report;
using basetrim_test::file_exists;
using basetrim_test::read_file;
using basetrim_test::write_file;
using report_test::run_command;
namespace fs = std::filesystem;

// Every file of a folder and what it holds.
std::map<std::string, std::string> contents(const std::string& dir) {
    // is_regular_file follows symbolic links, so coef_link.txt is listed with the text of
    // coef.txt. The folder "sub" is left out.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path().string());
    return files;
}

// Every entry is listed, folders and links too. Sorting makes two listings comparable whatever
// order the directory yields.
std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
}

// The example run, with a folder "sub", a symbolic link to coef.txt and a
// second name (hard link) of shock.txt.
class report_output : public ::testing::Test {
protected:
    // The symbolic link is relative and resolves inside the run's folder. The hard link is the
    // same file as shock.txt under a second name, and the refusal cases expect the report to call
    // it the record.
    static void SetUpTestSuite() {
        dir_ = new basetrim_test::temp_dir("output");
        status_ = report_test::run_example(dir_->path());
        fs::create_directory(dir_->file("sub"));
        fs::create_symlink("coef.txt", dir_->file("coef_link.txt"));
        fs::create_hard_link(dir_->file("shock.txt"), dir_->file("record_name2.txt"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The report runs in the run's folder, so the relative names in the answers and options
    // resolve there.
    static report_test::command_result report(std::vector<std::string> args) {
        args.insert(args.begin(), report_test::report_exe());
        return run_command(args, dir_->path());
    }
    static basetrim_test::temp_dir* dir_;
    static int status_;
};

basetrim_test::temp_dir* report_output::dir_ = nullptr;
int report_output::status_ = -1;

// The message is expected on stderr after "basetrim-report: " and before a newline.
struct refusal {
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const refusal& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << ' ' << a;
}

class report_output_refused : public report_output, public ::testing::WithParamInterface<refusal> {};

// Every regular file must be present with the same text after the refusal. With the size check, no
// file may appear or vanish either.
TEST_P(report_output_refused, nothing_is_written) {
    ASSERT_EQ(97, status_);
    const auto before = contents(dir_->path());
    const auto r = report(GetParam().args);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(std::string("basetrim-report: ") + GetParam().message + "\n", r.err);
    EXPECT_EQ("", r.out);
    const auto after = contents(dir_->path());
    EXPECT_EQ(before.size(), after.size());
    for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name) && after.at(name) == text) << name << " changed";
}

// answers_to names the run's files through the answers file; options_to names them all on the
// command line. Refusal is checked both ways.
std::vector<std::string> answers_to(const char* output) { return {"--answers", "answers.txt", "--output", output}; }

std::vector<std::string> options_to(const char* output) {
    return {"-i",      "shock.txt", "--baseline", "base.txt", "--corrected", "corr.txt", "--srs", "srs.txt",
            "--coef",  "coef.txt",  "--first",    "20",       "8",           "--second", "1000",  "400",
            "--output", output};
}

// The output names are spelled differently from the files they reach ("./shock.txt",
// "sub/../base.txt", a symbolic link, a hard link). Each is still refused under the name of the
// run's file it would overwrite.
INSTANTIATE_TEST_SUITE_P(
    cases, report_output_refused,
    ::testing::Values(
        refusal{answers_to("answers.txt"),
                "--output answers.txt is the answers file answers.txt: the report would overwrite it; name another file"},
        refusal{answers_to("./shock.txt"),
                "--output ./shock.txt is the record shock.txt: the report would overwrite it; name another file"},
        refusal{answers_to("sub/../base.txt"), "--output sub/../base.txt is output file 1 (the baseline) base.txt: the "
                                               "report would overwrite it; name another file"},
        refusal{options_to("corr.txt"), "--output corr.txt is output file 2 (the corrected record) corr.txt: the report "
                                        "would overwrite it; name another file"},
        refusal{options_to("srs.txt"),
                "--output srs.txt is SRS output file 3 srs.txt: the report would overwrite it; name another file"},
        refusal{answers_to("coef_link.txt"), "--output coef_link.txt is the coefficient file coef.txt: the report would "
                                             "overwrite it; name another file"},
        refusal{options_to("record_name2.txt"), "--output record_name2.txt is the record shock.txt: the report would "
                                                "overwrite it; name another file"}));

// A page larger than the file size limit stands in for a full disk: the
// write fails part way, as root too.
TEST_F(report_output, failed_write_leaves_the_earlier_page) {
    ASSERT_EQ(97, status_);
    // The first pass has an earlier page to keep; the second has none and must leave no page.
    for (const bool earlier : {true, false}) {
        if (earlier) write_file(dir_->file("page.html"), "the earlier page\n");
        const auto files = names(dir_->path());
        // trap '' XFSZ ignores the file size signal, so the write fails with an error instead of
        // killing the process. ulimit -f 64 caps file size. "$0" is the report executable passed
        // after the script, and exec makes its status the command's.
        const auto r = run_command({"/bin/sh", "-c",
                                    "trap '' XFSZ; ulimit -f 64; exec \"$0\" --answers answers.txt --output page.html",
                                    report_test::report_exe()},
                                   dir_->path());
        EXPECT_EQ(1, r.status) << earlier;
        EXPECT_EQ(std::string("basetrim-report: page.html: cannot write the report (File too large)") +
                      (earlier ? "; the earlier page is left as it was" : "") + "\n",
                  r.err);
        // In both passes the listing is unchanged: no temporary file is left, and without an
        // earlier page no page.html is made.
        EXPECT_EQ(files, names(dir_->path())) << "no temporary file left";
        if (earlier) {
            EXPECT_EQ("the earlier page\n", read_file(dir_->file("page.html")));
        }
        // The page is removed so the next pass starts without one.
        fs::remove(dir_->file("page.html"));
    }
}

TEST_F(report_output, endless_answers_file_is_refused) {
    // Within 1 GB of address space, which the report of the example does not
    // come near; the address sanitizer reserves far more, so it goes without.
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit = "";
#else
    const std::string limit = "ulimit -v 1000000; ";
#endif
    // /dev/zero never ends. The report must refuse it at its size limit, before the 60 s timeout
    // and the address-space limit, with the message below.
    const auto r = run_command({"/bin/sh", "-c", limit + "exec \"$0\" --answers /dev/zero", report_test::report_exe()},
                               dir_->path(), 60);
    EXPECT_EQ(1, r.status);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ("basetrim-report: /dev/zero: the answers file is longer than 1 MiB; an answers file holds the few "
              "hundred bytes that were piped into basetrim\n",
              r.err);
}

// Stand-ins for write(2) on a disk that fills up.
size_t room = 0;  // bytes the disk still takes

// The global `room` is set by each case before replace_file. Each call writes at most `room`
// bytes, then fails with ENOSPC once none are left. With room 100000 and a 300000-byte page, the
// first call writes at most 100000 bytes and a later call fails.
ssize_t full_disk(int fd, const void* data, size_t size) {
    if (room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t w = ::write(fd, data, std::min(size, room));
    if (w > 0) room -= static_cast<size_t>(w);
    return w;
}

// This returns 0 and sets no errno. The case expects the same "No space left on device" message.
ssize_t writes_nothing(int, const void*, size_t) { return 0; }

struct failed_write {
    const char* what;
    basetrim::write_call write_fn;
    size_t room;
    bool earlier;  // an earlier page is there
    const char* message;  // after "DIR/page.html: "
};

void PrintTo(const failed_write& c, std::ostream* os) { *os << c.what; }

class report_output_full_disk : public ::testing::TestWithParam<failed_write> {};

TEST_P(report_output_full_disk, earlier_page_stays_and_nothing_is_left) {
    const failed_write& c = GetParam();
    basetrim_test::temp_dir dir("full");
    const std::string page = dir.file("page.html");
    if (c.earlier) write_file(page, "the earlier page\n");
    // `room` is global, so it is reset for each case.
    room = c.room;
    try {
        // The 300000 bytes exceed every room given, so each write fails before the page is
        // complete.
        replace_file(page, std::string(300000, 'x'), c.write_fn);
        ADD_FAILURE() << "no error";
    } catch (const report_error& e) {
        EXPECT_EQ(page + ": " + c.message, std::string(e.what()));
    }
    // Without an earlier page the folder must end empty, so neither a temporary file nor a partial
    // page survives.
    EXPECT_EQ(c.earlier ? std::vector<std::string>{"page.html"} : std::vector<std::string>{}, names(dir.path()));
    if (c.earlier) {
        EXPECT_EQ("the earlier page\n", read_file(page));
    }
}

INSTANTIATE_TEST_SUITE_P(
    cases, report_output_full_disk,
    ::testing::Values(
        failed_write{"full at once", full_disk, 0, true,
                     "cannot write the report (No space left on device); the earlier page is left as it was"},
        failed_write{"full part way", full_disk, 100000, true,
                     "cannot write the report (No space left on device); the earlier page is left as it was"},
        failed_write{"write takes nothing", writes_nothing, 0, true,
                     "cannot write the report (No space left on device); the earlier page is left as it was"},
        failed_write{"full part way, no earlier page", full_disk, 100000, false,
                     "cannot write the report (No space left on device)"}));

TEST(report_output_file, permissions_of_the_earlier_page_or_of_a_new_file) {
    basetrim_test::temp_dir dir("mode");
    const std::string page = dir.file("page.html");
    // umask 027 makes a new file 0666 & ~027 = 0640. It is restored right after the call so the
    // mask does not leak into other tests.
    const mode_t mask = ::umask(027);
    replace_file(page, "new\n");
    ::umask(mask);
    struct stat st;
    ASSERT_EQ(0, ::stat(page.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777) << "a new file as fopen makes it";
    // The earlier page gets 0604. The replacement must keep that mode rather than the umask's
    // 0640.
    ASSERT_EQ(0, ::chmod(page.c_str(), 0604));
    replace_file(page, "newer\n");
    ASSERT_EQ(0, ::stat(page.c_str(), &st));
    EXPECT_EQ(0604u, st.st_mode & 07777) << "the earlier page's";
    EXPECT_EQ("newer\n", read_file(page));
    // Only the page is left; no temporary file remains beside it.
    EXPECT_EQ(std::vector<std::string>{"page.html"}, names(dir.path()));
}

}  // namespace
