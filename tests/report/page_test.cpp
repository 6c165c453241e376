// Pieces of the report page: the packing of the data, escaping, the
// tables, and the inlined files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assess/assessment.h"
#include "report/page.h"
#include "report/resources.h"
#include "support/harness.h"

namespace {

using namespace basetrim::report;

struct text_case {
    std::string in, out;
};

// The case is named by its expected output.
void PrintTo(const text_case& c, std::ostream* os) { *os << '"' << c.out << '"'; }

class base64_cases : public ::testing::TestWithParam<text_case> {};

// The last two cases check padding and the final digits. Bytes fb ff bf use digits 62 and 63,
// giving "+/+/". Four zero bytes make one full group "AAAA" plus one leftover byte, "AA==".
TEST_P(base64_cases, standard_alphabet_with_padding) { EXPECT_EQ(GetParam().out, base64(GetParam().in)); }

// The test vectors of RFC 4648, and bytes that use the last digits.
INSTANTIATE_TEST_SUITE_P(cases, base64_cases,
                         ::testing::Values(text_case{"", ""}, text_case{"f", "Zg=="}, text_case{"fo", "Zm8="},
                                           text_case{"foo", "Zm9v"}, text_case{"foob", "Zm9vYg=="},
                                           text_case{"fooba", "Zm9vYmE="}, text_case{"foobar", "Zm9vYmFy"},
                                           text_case{std::string("\xfb\xff\xbf", 3), "+/+/"},
                                           text_case{std::string("\0\0\0\0", 4), "AAAAAA=="}));

// packed lays the values out as little-endian bytes, 8 per double, and base64-encodes them.
TEST(packed, little_endian_ieee_values) {
    // 1.0 is 3ff0000000000000 as a double, 3f800000 as a float; -2.0 is
    // c000000000000000 and c0000000.
    EXPECT_EQ(base64(std::string("\0\0\0\0\0\0\xf0\x3f\0\0\0\0\0\0\0\xc0", 16)), packed({1.0, -2.0}, false));
    // true selects 4-byte floats, so the same two values take 8 bytes.
    EXPECT_EQ(base64(std::string("\0\0\x80\x3f\0\0\0\xc0", 8)), packed({1.0, -2.0}, true));
    // No values give no bytes, and so an empty string.
    EXPECT_EQ("", packed({}, true));
    // A float keeps 24 bits: 0.1 comes back as the nearest float.
    EXPECT_EQ(packed({static_cast<double>(0.1f)}, true), packed({0.1}, true));
}

// json_number writes -1e-5 with 17 significant digits so the value reads back exactly. Infinity
// and NaN become null, since JSON has no such numbers.
TEST(escaping, html_and_json) {
    EXPECT_EQ("a &lt;b&gt; &amp; &quot;c&quot; &#39;d&#39;", html_escape("a <b> & \"c\" 'd'"));
    EXPECT_EQ("0.5", json_number(0.5));
    EXPECT_EQ("-1.0000000000000001e-05", json_number(-1e-5));
    EXPECT_EQ("null", json_number(std::numeric_limits<double>::infinity()));
    EXPECT_EQ("null", json_number(std::nan("")));
}

// table_number keeps six significant digits: 3.918341 becomes 3.91834, and 100000 stays whole.
// Infinity is written as a word.
TEST(table_number, six_digits_or_infinite) {
    EXPECT_EQ("3.91834", table_number(3.918341));
    EXPECT_EQ("177.717", table_number(177.71749));
    EXPECT_EQ("0.00709138", table_number(0.007091384));
    EXPECT_EQ("100000", table_number(100000));
    EXPECT_EQ("infinite", table_number(std::numeric_limits<double>::infinity()));
}

// The page inlines these four files. Each embedded copy must match the file in the source tree
// byte for byte.
TEST(resources, are_the_vendored_files_unchanged) {
    const std::string dir = BASETRIM_SOURCE_DIR;
    EXPECT_EQ(basetrim_test::read_file(dir + "/third_party/uplot/uPlot.iife.min.js"), uplot_script());
    EXPECT_EQ(basetrim_test::read_file(dir + "/third_party/uplot/uPlot.min.css"), uplot_style());
    EXPECT_EQ(basetrim_test::read_file(dir + "/src/report/page.js"), page_script());
    EXPECT_EQ(basetrim_test::read_file(dir + "/src/report/page.css"), page_style());
}

// A small report: 5 samples, no spectrum grid.
report_data tiny() {
    // plan_message is given as the problem of both spectra, so every spectrum measure shows "not
    // available" with that reason. The two knots give the knot count 2. vel_after ends at 0.25,
    // which becomes the final velocity after correction.
    report_data d;
    d.req.ans.input_name = "in<1>.txt";
    d.req.ans.baseline_name = "b.txt";
    d.th.n = 5;
    d.th.xa = {0, 1, 2, 3, 4};
    d.th.amp_in = {0, 1, 0, -1, 0};
    d.th.xone = 0;
    d.th.xlast = 4;
    d.th.dt = 1;
    d.time = d.th.xa;
    d.baseline = {0, 0, 0, 0, 0};
    d.corrected = d.th.amp_in;
    d.vel_before = {0, 0.5, 1, 0.5, 0};
    d.vel_after = {0, 0.5, 1, 0.5, 0.25};
    d.knot_t = {0, 4};
    d.knot_y = {0, 0};
    d.plan_message = "the reference band lies above the grid";
    d.before.problem = d.after.problem = d.plan_message;
    return d;
}

// The doctype must open the page at offset 0. The input name with < and > appears only escaped,
// never raw.
TEST(report_page, shows_the_measures_and_escapes_names) {
    const std::string page = report_page(tiny());
    EXPECT_EQ(0u, page.find("<!DOCTYPE html>"));
    EXPECT_NE(std::string::npos, page.find("<title>basetrim report: in&lt;1&gt;.txt</title>"));
    EXPECT_EQ(std::string::npos, page.find("in<1>"));
    EXPECT_NE(std::string::npos,
              page.find("<tr><th scope=\"row\">dmax, dB</th><td>not available: the reference band lies above the "
                        "grid</td><td>not available: the reference band lies above the grid</td></tr>"));
    EXPECT_NE(std::string::npos,
              page.find("<tr><th scope=\"row\">final velocity, amplitude × s</th><td>0</td><td>0.25</td></tr>"));
    // The "before" column has no knots, so its cell is empty.
    EXPECT_NE(std::string::npos,
              page.find("<tr><th scope=\"row\">knots of the chosen baseline</th><td></td><td>2</td></tr>"));
    // The tiny report has no spectrum grid, so the spectrum data is null.
    EXPECT_NE(std::string::npos, page.find("\"spectrum\":null"));
    EXPECT_NE(std::string::npos, page.find("\"knot_t\":[0,4]"));
    // Times are packed as doubles and velocities as floats.
    EXPECT_NE(std::string::npos, page.find("\"time\":\"" + packed({0, 1, 2, 3, 4}, false) + "\""));
    EXPECT_NE(std::string::npos, page.find("\"vel_after\":\"" + packed({0, 0.5, 1, 0.5, 0.25}, true) + "\""));
    // Nothing is loaded from elsewhere: no script, style sheet, image or
    // font by reference, no request from a script.
    for (const char* ref : {"src=", "<link", "url(", "@import", "fetch(", "XMLHttpRequest", "<iframe"})
        EXPECT_EQ(std::string::npos, page.find(ref)) << ref;
}

// With only options, the page shows each reference coordinate and a note that the dialogue is
// unknown. Once `given` and answers_name are set, each given answer gets a row with its remark,
// and the note disappears.
TEST(report_page, answers_from_options_and_from_a_file) {
    report_data d = tiny();
    d.req.ans.ref_freq[0] = 20;
    d.req.ans.ref_amp[0] = 8;
    std::string page = report_page(d);
    EXPECT_NE(std::string::npos,
              page.find("<tr><th scope=\"row\">first coordinate</th><td>20 Hz, 8</td><td></td></tr>"));
    EXPECT_NE(std::string::npos, page.find("not known: give --answers to show the whole dialogue"));
    d.req.given = {{"maximum number of points", "5", "raised to 22"}};
    d.req.answers_name = "run/answers.txt";
    page = report_page(d);
    EXPECT_NE(std::string::npos,
              page.find("<tr><th scope=\"row\">maximum number of points</th><td>5</td><td>raised to 22</td></tr>"));
    EXPECT_NE(std::string::npos, page.find("<tr><th scope=\"row\">answers file</th><td>run/answers.txt</td></tr>"));
    EXPECT_EQ(std::string::npos, page.find("not known"));
}

// A check as the assessment gives it.
basetrim::assess::check a_check(const std::string& name, double value, double limit, basetrim::assess::check::verdict v,
                                const std::string& unit, const std::string& meaning) {
    // The fields are given in the order name, value, limit, verdict, unit, meaning.
    return {name, value, limit, v, unit, meaning};
}

// A judged candidate with the checks of the tiny record: its velocity (5
// samples) and positive spectrum on a grid of 2 frequencies.
basetrim::assess::judged a_candidate(const std::string& name, const std::string& what, double event_share,
                                     basetrim::assess::check::verdict event_verdict, std::vector<double> pos,
                                     bool searched = false) {
    using basetrim::assess::check;
    // The last velocity is event_share / 100; search_1 with 9 ends at 0.09, shown as 0.18 at scale
    // 2. Only the first check can fail or warn, so fails and warns follow its verdict alone.
    basetrim::assess::judged j;
    j.name = name;
    j.what = what;
    j.searched = searched;
    j.baseline = {0, 0, 0, 0, 0};
    j.velocity = {0, 0.5, 1, 0.5, event_share / 100};
    j.pos = std::move(pos);
    j.dmax = 3.5;
    j.ave_slope = 170;
    j.low_dmax = 3.25;
    j.v_event = -0.5;
    j.v_end = 0.125;
    j.checks = {a_check("velocity at the event", event_share, 5, event_verdict, "%", "drift before the shock"),
                a_check("low-frequency slope", 6.5, 4, check::pass, "dB/octave", "slope of the low band"),
                a_check("spectrum moved above the band", 0.25, 1, check::pass, "dB", "moved by the correction")};
    j.fails = event_verdict == check::fail;
    j.warns = event_verdict == check::warn;
    return j;
}

// The tiny report judged: the run's baseline, a fix whose name and words
// hold < > & (and a script's end), and two searches with their median;
// `recommended` picks the recommended candidate.
report_data judged_tiny(size_t recommended) {
    using basetrim::assess::check;
    // `recommended` indexes the candidates: 0 the run, 1 the fix, 2 search_1, 3 search_2, 4 the
    // median.
    report_data d = tiny();
    judgement& j = d.judged;
    j.velocity_scale = 2;
    j.velocity_unit = "m/s";
    j.fn = {10, 20};
    auto& as = j.as;
    as.windows.how = "event at 1 s: <onset> & margin";
    as.windows.event_time = 1;
    as.windows.shock_end_time = 2.5;
    as.windows.tail_start_time = 3;
    as.band_how = "10 Hz to 20 Hz, as given.";
    as.record = a_candidate("record", "the record as it is", 0.5, check::pass, {1, 2});
    // The record's slope gets no value (NaN) and a failing verdict, so the table shows "no value"
    // with the escaped reason.
    as.record.checks.pop_back();  // the record is not moved by a correction
    as.record.checks[1] = a_check("low-frequency slope", std::nan(""), 4, check::fail, "",
                                  "no spectrum: the run <stopped>");
    as.candidates = {
        a_candidate("run", "the run's own baseline", 31.75, check::fail, {2, 3}),
        a_candidate("fix</script><b>&amp;", "removes <b>bold</b> & more", 1.5, check::pass, {3, 4}),
        a_candidate("search_1", "a search", 9, check::warn, {4, 8}, true),
        a_candidate("search_2", "a search", 12, check::warn, {5, 6}, true),
        a_candidate("search_median", "their median", 30, check::warn, {3, 9}, true),  // outside, to be seen
    };
    as.recommended = recommended;
    as.reasons = {"It passes <all> & more.", "The choice is made by the checks alone."};
    return d;
}

// The part of the page from `from` up to the next `to`.
std::string between(const std::string& page, const std::string& from, const std::string& to) {
    // This returns "" when `from` is missing, or the rest of the page when `to` is missing. The
    // result starts with `from` and stops before `to`.
    const size_t a = page.find(from);
    if (a == std::string::npos) return "";
    const size_t b = page.find(to, a + from.size());
    return page.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Each id must be found, and further on than the one before, so the sections appear in this order.
TEST(judged_page, sections_in_order) {
    const std::string page = report_page(judged_tiny(1));
    size_t at = 0;
    for (const char* id : {"id=\"summary\"", "id=\"checks\"", "id=\"recommendation\"", "id=\"time-plots\"",
                           "id=\"spectrum-plots\"", "id=\"alternatives\"", "id=\"alt-velocity-plot\"",
                           "id=\"alt-spectrum-plot\""}) {
        const size_t next = page.find(id);
        ASSERT_NE(std::string::npos, next) << id;
        EXPECT_GT(next, at) << id;
        at = next;
    }
}

TEST(judged_page, checks_table_gives_values_verdicts_and_limits) {
    const std::string page = report_page(judged_tiny(1));
    const std::string table = between(page, "<table class=\"checks\"", "</table>");
    // Columns: the record, the recommended candidate, the run apart from it.
    EXPECT_NE(std::string::npos,
              table.find("<th scope=\"col\">record before correction</th><th scope=\"col\">recommended: "
                         "fix&lt;/script&gt;&lt;b&gt;&amp;amp;</th><th scope=\"col\">run's own baseline</th>"));
    EXPECT_NE(std::string::npos,
              table.find("<tr><th scope=\"row\">velocity at the event<span class=\"meaning\">drift before the "
                         "shock</span></th><td class=\"check\"><span class=\"value\">0.5 %</span> <span "
                         "class=\"verdict pass\">pass</span></td><td class=\"check\"><span class=\"value\">1.5 "
                         "%</span> <span class=\"verdict pass\">pass</span></td><td class=\"check\"><span "
                         "class=\"value\">31.75 %</span> <span class=\"verdict fail\">fail</span></td><td "
                         "class=\"limit\">≤ 5 %</td></tr>"))
        << table;
    // The slope passes from its limit up; the record's was not made, and says why.
    EXPECT_NE(std::string::npos,
              table.find("<td class=\"check\"><span class=\"value\">no value</span> <span class=\"verdict "
                         "fail\">fail</span><span class=\"why\">no spectrum: the run &lt;stopped&gt;</span></td>"));
    // The slope passes from its limit upward, so its limit is shown with ≥.
    EXPECT_NE(std::string::npos, table.find("<td class=\"limit\">≥ 4 dB/octave</td>"));
    // The record lacks the "spectrum moved" check, so its cell says the check was not made.
    EXPECT_NE(std::string::npos, table.find("<td class=\"check none\">not made for this one</td>"));
    const std::string facts = between(page, "<ul class=\"facts\"", "</ul>");
    EXPECT_NE(std::string::npos, facts.find("<li>Event: event at 1 s: &lt;onset&gt; &amp; margin</li>"));
    EXPECT_NE(std::string::npos, facts.find("<li>The shock ends at 2.5 s; the settled tail starts at 3 s.</li>"));
    EXPECT_NE(std::string::npos, facts.find("<li>Low band: 10 Hz to 20 Hz, as given.</li>"));
}

// Neither note appears until it is set, and both are escaped when shown.
TEST(judged_page, notes_of_the_judgement_are_shown_when_set) {
    report_data d = judged_tiny(1);
    EXPECT_EQ(std::string::npos, report_page(d).find("own grid"));
    d.judged.grid_note = "The checks use their own grid <here>.";
    d.judged.ensemble_note = "2 searches & 1 median.";
    const std::string page = report_page(d);
    EXPECT_NE(std::string::npos, page.find("<p class=\"note\">The checks use their own grid &lt;here&gt;.</p>"));
    EXPECT_NE(std::string::npos, page.find("<p class=\"note\">2 searches &amp; 1 median.</p>"));
}

struct recommendation_case {
    size_t recommended;
    std::string verdict;       // what the page says of the run's baseline
    bool run_column;           // the checks table has a column for the run
};

// The case is named by the recommended index.
void PrintTo(const recommendation_case& c, std::ostream* os) { *os << c.recommended; }

class recommendation_cases : public ::testing::TestWithParam<recommendation_case> {};

TEST_P(recommendation_cases, says_whether_the_run_is_recommended) {
    const recommendation_case& c = GetParam();
    const std::string page = report_page(judged_tiny(c.recommended));
    const std::string section = between(page, "<section id=\"recommendation\">", "</section>");
    EXPECT_NE(std::string::npos, section.find(c.verdict)) << section;
    // When the run itself is recommended (index 0), the checks table has no separate column for
    // it. Case 2 expects "0 and 1" because search_1 has one warning.
    EXPECT_EQ(c.run_column, page.find("<th scope=\"col\">run's own baseline</th>") != std::string::npos);
    EXPECT_NE(std::string::npos, section.find("<ul class=\"reasons\" id=\"reasons\">\n<li>It passes &lt;all&gt; "
                                              "&amp; more.</li>\n<li>The choice is made by the checks alone.</li>"));
}

INSTANTIATE_TEST_SUITE_P(
    cases, recommendation_cases,
    ::testing::Values(
        recommendation_case{0, "<p id=\"run-verdict\">The run's own baseline is the recommended correction.</p>",
                            false},
        recommendation_case{1,
                            "<p class=\"recommended\">Recommended: <strong>fix&lt;/script&gt;&lt;b&gt;&amp;amp;"
                            "</strong>, removes &lt;b&gt;bold&lt;/b&gt; &amp; more (0 failures, 0 warnings).</p>\n"
                            "<p class=\"note\" id=\"run-verdict\">The run's own baseline is not the recommended "
                            "correction: it has 1 failure and 0 warnings, against 0 and 0 for "
                            "fix&lt;/script&gt;&lt;b&gt;&amp;amp;.</p>",
                            true},
        recommendation_case{2, "it has 1 failure and 0 warnings, against 0 and 1 for search_1.", true}));

TEST(judged_page, alternatives_table_marks_the_recommended_row) {
    const std::string page = report_page(judged_tiny(1));
    const std::string table = between(page, "<table class=\"alternatives\"", "</table>");
    EXPECT_NE(std::string::npos,
              table.find("<tr class=\"recommended\" data-k=\"1\"><th scope=\"row\">fix&lt;/script&gt;&lt;b&gt;"
                         "&amp;amp; <span class=\"badge\">recommended</span></th><td class=\"what\">removes "
                         "&lt;b&gt;bold&lt;/b&gt; &amp; more</td>"))
        << table;
    // The recommended class must occur exactly once in the table.
    EXPECT_EQ(1u, [&] {
        size_t n = 0;
        for (size_t at = table.find("class=\"recommended\""); at != std::string::npos;
             at = table.find("class=\"recommended\"", at + 1))
            ++n;
        return n;
    }());
    // Velocities in the shown unit: -0.5 and 0.125 times the scale 2.
    EXPECT_NE(std::string::npos, table.find("<th scope=\"col\" data-sort=\"num\">velocity at the event<span "
                                            "class=\"unit\">m/s</span></th>"));
    EXPECT_NE(std::string::npos, table.find("<td class=\"num\" data-v=\"-1\">-1</td><td class=\"num\" "
                                            "data-v=\"0.25\">0.25</td>"));
    // The run's row: its numbers and one mark per check of the checks table.
    EXPECT_NE(std::string::npos,
              table.find("<td class=\"num\" data-v=\"1\">1</td><td class=\"num\" data-v=\"0\">0</td><td "
                         "class=\"strip\"><span class=\"mark fail\" title=\"velocity at the event: fail\">✗</span>"
                         "<span class=\"mark pass\" title=\"low-frequency slope: pass\">✓</span><span class=\"mark "
                         "pass\" title=\"spectrum moved above the band: pass\">✓</span></td></tr>"));
    // The record's row stands apart, a check it lacks marked as not made.
    EXPECT_NE(std::string::npos, table.find("<tbody class=\"reference\">\n<tr class=\"record\"><th scope=\"row\">record"));
    EXPECT_NE(std::string::npos, table.find("<span class=\"mark none\" title=\"spectrum moved above the band: not "
                                            "made\">·</span></td></tr>\n</tbody>"));
}

TEST(judged_page, names_cannot_leave_the_data_block_or_the_markup) {
    const std::string page = report_page(judged_tiny(1));
    EXPECT_EQ(std::string::npos, page.find("fix</script>"));
    EXPECT_EQ(std::string::npos, page.find("<b>"));
    const std::string block = between(page, "<script type=\"application/json\" id=\"report-data\">", "</script>");
    ASSERT_FALSE(block.empty());
    EXPECT_NE(std::string::npos, block.find("\"name\":\"fix\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\""));
    EXPECT_NE(std::string::npos, block.find("\"velocity_unit\":\"m/s\""));
    // The checkbox of every candidate, the main ones ticked.
    EXPECT_NE(std::string::npos, page.find("<input type=\"checkbox\" data-line=\"1\" checked><span class=\"swatch\">"
                                           "</span>fix&lt;/script&gt;&lt;b&gt;&amp;amp;</label>"));
    EXPECT_NE(std::string::npos, page.find("<input type=\"checkbox\" data-line=\"2\"><span class=\"swatch\"></span>"
                                           "search_1</label>"));
}

// The run's velocity is null because it is the corrected record's, already packed in the page. The
// band takes only search_1 and search_2. Velocities are 0.09 and 0.12 times 2, giving 0.18 and
// 0.24. Spectra {4,8} and {5,6} give pos_min [4,6] and pos_max [5,8]. The median's {3,9} is left
// out.
TEST(judged_page, data_for_the_overlays) {
    const std::string page = report_page(judged_tiny(1));
    const std::string block = between(page, "\"alternatives\":", "</script>");
    // Velocities in the shown unit (scale 2); the run's is the corrected
    // record's, already in the page.
    EXPECT_NE(std::string::npos, block.find("{\"name\":\"run\",\"searched\":false,\"velocity\":null,\"pos\":[2,3]}"));
    EXPECT_NE(std::string::npos, block.find("\"name\":\"search_1\",\"searched\":true,\"velocity\":\"" +
                                            packed({0, 1, 2, 1, 0.18}, true) + "\",\"pos\":[4,8]}"));
    EXPECT_NE(std::string::npos, block.find("\"fn\":[10,20],\"record_pos\":[1,2],\"recommended\":1,\"run\":0"));
    // The band spans the two searches, not their median: least and most
    // at each point.
    EXPECT_NE(std::string::npos, block.find("\"band\":{\"count\":2,\"vel_min\":\"" + packed({0, 1, 2, 1, 0.18}, true) +
                                            "\",\"vel_max\":\"" + packed({0, 1, 2, 1, 0.24}, true) +
                                            "\",\"pos_min\":[4,6],\"pos_max\":[5,8]}"));
    EXPECT_NE(std::string::npos, page.find("the shaded band spans the 2 independent searches"));
}

TEST(judged_page, long_records_hold_few_velocities) {
    // 1,000,000 samples: the recommended one's velocity and the searches'
    // band, not every candidate's full-length series.
    report_data d = judged_tiny(1);
    const size_t n = 1000000;
    d.th.n = static_cast<int32_t>(n);
    d.th.amp_in.assign(n, 0);
    // Every series is stretched to n so the report stays consistent with th.n.
    for (auto* v : {&d.time, &d.baseline, &d.corrected, &d.vel_before, &d.vel_after}) v->assign(n, 0);
    for (auto& c : d.judged.as.candidates) c.velocity.assign(n, 0.5);
    const std::string page = report_page(d);
    const std::string block = between(page, "\"alternatives\":", "</script>");
    size_t with = 0, without = 0;
    for (size_t at = block.find("\"velocity\":"); at != std::string::npos; at = block.find("\"velocity\":", at + 1))
        ++(block.compare(at + 11, 4, "null") == 0 ? without : with);
    // Only the recommended fix keeps its velocity; the run and the three searched candidates are
    // null. The band of the two searches is still there.
    EXPECT_EQ(1u, with);
    EXPECT_EQ(4u, without);
    EXPECT_NE(std::string::npos, block.find("\"band\":{\"count\":2"));
    EXPECT_NE(std::string::npos, block.find("\"name\":\"fix\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\","
                                            "\"searched\":false,\"velocity\":\""));
    EXPECT_NE(std::string::npos,
              page.find("The page holds the velocity of 1 of the other 4 candidates, to stay quick with 1000000 "
                        "samples; the rest are drawn in the spectra only."));
    EXPECT_NE(std::string::npos, page.find("search_1 <span class=\"only\">(spectrum only)</span></label>"));
    // With 8 samples, every candidate's velocity is there.
    EXPECT_EQ(std::string::npos, report_page(judged_tiny(1)).find("id=\"velocity-limit\""));
}

// Each of the three judgement sections carries the "not judged" note, and the overlay data is
// null.
TEST(judged_page, unjudged_run_says_so) {
    const std::string page = report_page(tiny());
    for (const char* id : {"checks", "recommendation", "alternatives"})
        EXPECT_NE(std::string::npos, between(page, std::string("<section id=\"") + id + "\">", "</section>")
                                         .find("<p class=\"note\">The run was not judged.</p>"))
            << id;
    EXPECT_NE(std::string::npos, page.find("\"alternatives\":null"));
}

// The folder does not exist, so the write fails. The error names the path and gives the system's
// reason.
TEST(write_page, unwritable_file_is_named) {
    try {
        write_page("/nonexistent/report.html", "x");
        FAIL();
    } catch (const report_error& e) {
        EXPECT_EQ("/nonexistent/report.html: cannot write the report (No such file or directory)", std::string(e.what()));
    }
}

}  // namespace
