// The index page in headless Chromium: it loads without script errors, and
// a click on a column's head sorts the rows by it, numbers as numbers,
// values not known last. Skips without Chromium.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "batch/index.h"
#include "batch_fixture.h"

namespace {

using namespace basetrim::batch;
using basetrim_test::read_file;
using basetrim_test::split_lines;
using basetrim_test::temp_dir;
using basetrim_test::write_file;

// Clicks heads and writes "ok NAME" or "fail NAME: DETAIL" per check into
// #test-results.
const char* const page_test = R"(
window.addEventListener('load', () => {
  const out = [];
  const heads = Array.from(document.querySelectorAll('#rows thead th'));
  const col = name => heads.findIndex(h => h.textContent === name);
  const column = name => Array.from(document.querySelectorAll('#rows tbody tr')).map(r => r.cells[col(name)].textContent);
  const check = (name, got, want) => out.push(JSON.stringify(got) === JSON.stringify(want) ? 'ok ' + name
                                       : 'fail ' + name + ': ' + JSON.stringify(got));
  check('rows as written', column('channel'), ['c9', 'c10', 'c100', 'cx', 'c2']);
  heads[col('dmax, run')].click();
  check('numbers ascending, unknown last', column('dmax, run'), ['2', '9', '10', '100', '']);
  heads[col('dmax, run')].click();
  check('numbers descending, unknown last', column('dmax, run'), ['100', '10', '9', '2', '']);
  heads[col('channel')].click();
  check('names in natural order', column('channel'), ['c2', 'c9', 'c10', 'c100', 'cx']);
  heads[col('checks, run')].click();
  check('checks by failures, then warnings', column('checks, run'), ['all pass', '1 warn', '2 warn', '1 fail', '']);
  check('one head marked', heads.filter(h => h.dataset.dir).length, 1);
  document.getElementById('test-results').textContent = out.join('\n');
});
)";

// Five rows go into the index page, a test script is added to it, Chromium loads it and dumps the
// DOM, and the test then reads the script's verdicts and the browser's console log.
TEST(batch_index_page, loads_without_errors_and_sorts_by_any_column) {
    const std::string chrome = report_test::chromium();
    // An empty path means Chromium was not found, so the test skips rather than fails.
    if (chrome.empty()) GTEST_SKIP() << "Chromium is not installed";
    temp_dir d("batch_page");
    // A NaN dmax marks the row whose run failed: its status is "failed", it carries a message and
    // has no report, and the page script expects its cells empty and sorted last.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct fixture {
        const char* channel;
        double dmax;
        // The -1 counts belong to the failed row, whose checks cell the script expects to be
        // empty.
        int fails, warns;
    };
    // The order is neither numeric nor natural. By checks the rows should come out as c100 (0
    // fails, 0 warns), c2 (0, 1), c9 (0, 2), c10 (1 fail), then cx, matching the script's
    // expectation.
    const fixture fixtures[] = {{"c9", 9, 0, 2}, {"c10", 10, 1, 0}, {"c100", 100, 0, 0}, {"cx", nan, -1, -1},
                                {"c2", 2, 0, 1}};
    std::vector<index_row> rows;
    for (const fixture& f : fixtures) {
        index_row r;
        r.record = "r.csv";
        r.channel = f.channel;
        r.folder = std::string("r/") + f.channel;
        r.status = std::isnan(f.dmax) ? "failed" : "ok";
        // The message holds markup. The DOM dump must never contain it as written, so the page has
        // to show it as text.
        r.message = std::isnan(f.dmax) ? "basetrim: Stop: <b>not</b> a number" : "";
        r.run_dmax = f.dmax;
        r.run_fails = f.fails;
        r.run_warns = f.warns;
        r.has_report = !std::isnan(f.dmax);
        rows.push_back(r);
    }
    std::string html = index_html(rows, "test");
    // The results element and the test script go just before the last closing body tag, so the
    // script is part of the page and runs on its load event.
    const size_t at = html.rfind("</body>");
    html.insert(at, "<pre id=\"test-results\"></pre>\n<script>" + std::string(page_test) + "</script>\n");
    write_file(d.file("index.html"), html);

    // Wall time is measured across the whole Chromium run; it must stay under 60 seconds.
    const auto start = std::chrono::steady_clock::now();
    // --dump-dom prints the DOM after loading to stdout, where element_text finds the results.
    // Logging to stderr puts console messages into r.err for the scan below.
    const auto r = report_test::run_chromium(d.file("index.html"), {"--enable-logging=stderr", "--v=0", "--dump-dom"},
                                             800);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(0, r.status) << r.err;
    // Any console line that reports an uncaught exception fails the test; this is the "loads
    // without script errors" half.
    for (const std::string& line : split_lines(r.err))
        EXPECT_FALSE(line.find("CONSOLE") != std::string::npos && line.find("Uncaught") != std::string::npos) << line;
    const std::string results = report_test::element_text(r.out, "test-results");
    const auto lines = split_lines(results);
    // One line per check in the page script; fewer means the script stopped before writing them
    // all.
    EXPECT_EQ(6u, lines.size()) << results;
    // find returning 0 means the line starts with "ok ", so any "fail NAME: ..." line is reported
    // with what the page produced.
    for (const std::string& line : lines) EXPECT_EQ(0u, line.find("ok ")) << line;
    EXPECT_EQ(std::string::npos, r.out.find("<b>not</b>")) << "a message is text, not markup";
    EXPECT_LT(seconds, 60);
}

}  // namespace
