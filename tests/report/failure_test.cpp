// The one message of a failed report, whatever reached the top.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <system_error>

#include "report/failure.h"
#include "report/request.h"
#include "support/harness.h"

namespace {

// One case of the table: a label that names the test, a callable that throws, and the exact text
// expected on standard error.
struct thrown {
    const char* what;
    std::function<void()> raise;
    const char* message;
};

// Prints only the label, so the test names and failure output show the case by its label instead
// of the bytes of the `std::function`.
void PrintTo(const thrown& c, std::ostream* os) { *os << c.what; }

class report_failure : public ::testing::TestWithParam<thrown> {};

TEST_P(report_failure, one_line_on_standard_error) {
    basetrim_test::temp_dir dir("failure");
    std::FILE* err = std::fopen(dir.file("err").c_str(), "w");
    ASSERT_NE(nullptr, err);
    // print_failure is called from inside `catch (...)`, so it describes the exception still in
    // flight.
    try {
        GetParam().raise();
    } catch (...) {
        basetrim::report::print_failure(err);
    }
    // Closing flushes the buffered message before the file is read back.
    std::fclose(err);
    EXPECT_EQ(GetParam().message, basetrim_test::read_file(dir.file("err")));
}

// Four cases: a report_error's text, bad_alloc as "out of memory", a system_error as file name and
// error description, and a non-standard throw (the int 42) as a fixed line; each gets the prefix
// "basetrim-report: " and one newline.
INSTANTIATE_TEST_SUITE_P(
    cases, report_failure,
    ::testing::Values(
        thrown{"report error", [] { throw basetrim::report::report_error("coef.txt: empty: the run did not finish"); },
               "basetrim-report: coef.txt: empty: the run did not finish\n"},
        thrown{"out of memory", [] { throw std::bad_alloc(); }, "basetrim-report: out of memory\n"},
        thrown{"system error",
               [] { throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "page.html"); },
               "basetrim-report: page.html: No space left on device\n"},
        thrown{"not a std::exception", [] { throw 42; }, "basetrim-report: stopped by an unexpected error\n"}));

}  // namespace
