/*
 * Builds the single, self-contained HTML report page and writes it. report_page assembles the
 * head, the summary tables, the checks, recommendation and plot sections, then a JSON data block
 * and the inlined plotting scripts. Free text passes through html_escape and JSON text through
 * json_string. Long series are packed as little-endian floats or doubles in base64.
 * alternatives_section and alternatives_data both call choose_overlay with the same inputs, so the
 * toggles and notes match the velocities the data block holds. write_page replaces the output file
 * whole.
 */
#include "report/page.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "assess/assessment.h"
#include "report/output_file.h"
#include "report/resources.h"

namespace basetrim::report {

namespace {

// Formats one double with a printf format; snprintf cuts any longer result at 63 characters.
std::string format(const char* fmt, double v) {
    char text[64];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

// Appends the bytes of `v` in little-endian order.
template <typename T, typename U>
void put_le(std::string& out, T v) {
    // bit_cast needs T and U of equal size, so float pairs with uint32_t and double with uint64_t.
    // Shifting the integer out byte by byte gives little-endian order whatever the host's order.
    // For example, 1.0f, bits 0x3f800000, becomes the bytes 00 00 80 3f.
    U bits = std::bit_cast<U>(v);
    for (size_t k = 0; k < sizeof(U); ++k) out.push_back(static_cast<char>((bits >> (8 * k)) & 0xff));
}


// A comma goes before every element except the first. Non-finite values become null through
// json_number, so the array stays valid JSON.
std::string json_array(const std::vector<double>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += json_number(values[i]);
    }
    return out + "]";
}

// A script or style sheet inlined into the page; it must not close its own
// element early.
std::string inline_block(const char* tag, std::string_view body) {
    // A body holding the closing tag would end the element early in the HTML parser, so it is
    // refused with an internal error instead of producing a broken page.
    std::string close = std::string("</") + tag;
    if (body.find(close) != std::string_view::npos)
        throw report_error(std::string("internal: an inlined ") + tag + " holds " + close);
    return std::string("<") + tag + ">" + std::string(body) + "</" + tag + ">\n";
}

std::string row(const std::string& head, const std::vector<std::string>& cells) {
    // The head and every cell are escaped, so prompts, answers and file names may hold any
    // characters.
    std::string out = "<tr><th scope=\"row\">" + html_escape(head) + "</th>";
    for (const std::string& c : cells) out += "<td>" + html_escape(c) + "</td>";
    return out + "</tr>\n";
}

// For a spectrum that failed, every row that uses it shows its problem in place of the number.
std::string measure(const shown_spectrum& s, double v) {
    return s.ok ? table_number(v) : "not available: " + s.problem;
}

// The table of measures before and after the correction.
std::string measures_table(const report_data& d) {
    std::string t = "<table class=\"measures\" id=\"measures\">\n<thead><tr><th></th><th scope=\"col\">before "
                    "correction</th><th scope=\"col\">after correction</th></tr></thead>\n<tbody>\n";
    t += row("dmax, dB", {measure(d.before, d.before.dmax), measure(d.after, d.after.dmax)});
    t += row("ave_slope, dB", {measure(d.before, d.before.ave_slope), measure(d.after, d.after.ave_slope)});
    // The last sample of the integrated velocity is the final velocity; an empty series shows 0.
    const double v0 = d.vel_before.empty() ? 0 : d.vel_before.back();
    const double v1 = d.vel_after.empty() ? 0 : d.vel_after.back();
    t += row("final velocity, amplitude × s", {table_number(v0), table_number(v1)});
    // The knot count goes only in the after column, with an empty before cell.
    t += "<tr><th scope=\"row\">knots of the chosen baseline</th><td></td><td>" + std::to_string(d.knot_t.size()) +
         "</td></tr>\n";
    t += "</tbody></table>\n";
    return t;
}

std::string coordinate(const answers& a, int k) {
    // %.8g keeps eight significant digits: 1000 prints as "1000 Hz" and 0.123456789 as 0.12345679.
    return format("%.8g Hz", a.ref_freq[k]) + ", " + format("%.8g", a.ref_amp[k]);
}

// The table of the run's answers: the whole dialogue from an answers file,
// else the files and coordinates the options named.
std::string answers_table(const report_data& d) {
    const report_request& r = d.req;
    std::string t = "<table class=\"answers\" id=\"answers\">\n<thead><tr><th scope=\"col\">answer</th><th "
                    "scope=\"col\">given</th><th scope=\"col\">note</th></tr></thead>\n<tbody>\n";
    // An answers file gives each prompt with its text and note. Without one, only what the options
    // named can be shown.
    if (!r.given.empty()) {
        for (const given_answer& g : r.given) t += row(g.prompt, {g.text, g.note});
    } else {
        const answers& a = r.ans;
        t += row("input file", {a.input_name, ""});
        t += row("output file 1 (baseline)", {a.baseline_name, ""});
        t += row("output file 2 (corrected record)", {a.corrected_name, ""});
        t += row("SRS output file 3", {a.srs_name, ""});
        t += row("coefficient file", {a.coef_name, ""});
        t += row("first coordinate", {coordinate(a, 0), ""});
        t += row("second coordinate", {coordinate(a, 1), ""});
        t += row("other answers", {"", "not known: give --answers to show the whole dialogue"});
    }
    t += "</tbody></table>\n";
    return t;
}

std::string record_table(const report_data& d) {
    const time_history& th = d.th;
    std::string t = "<table class=\"record\" id=\"record\">\n<tbody>\n";
    t += row("samples", {std::to_string(th.n)});
    t += row("first and last time, s", {format("%.8g", th.xone) + " to " + format("%.8g", th.xlast)});
    t += row("sample interval, s", {format("%.8g", th.dt)});
    // fn holds nspec+1 frequencies, indices 0 to nspec, so the row shows that count and fn[0] to
    // fn[nspec]. With no plan, plan_message says why.
    if (d.plan)
        t += row("spectrum grid", {std::to_string(d.plan->nspec + 1) + " frequencies, " + format("%.5g", d.plan->fn[0]) +
                                   " to " + format("%.5g", d.plan->fn[d.plan->nspec]) + " Hz, 5 % damping"});
    else
        t += row("spectrum grid", {"not available: " + d.plan_message});
    if (!d.req.answers_name.empty()) t += row("answers file", {d.req.answers_name});
    t += "</tbody></table>\n";
    return t;
}

// Declared ahead because data_block needs it, while its definition sits with the alternatives code
// below.
std::string alternatives_data(const report_data& d);

// The data the page's script draws: the series packed in base64, small
// arrays as JSON numbers.
std::string data_block(const report_data& d) {
    std::string j = "{";
    j += "\"n\":" + std::to_string(d.th.n);
    // Time is packed as doubles (false) and the other series as floats (true), so the amplitude
    // series take half the bytes.
    j += ",\"time\":\"" + packed(d.time, false) + "\"";
    j += ",\"record\":\"" + packed(d.th.amp_in, true) + "\"";
    j += ",\"baseline\":\"" + packed(d.baseline, true) + "\"";
    j += ",\"corrected\":\"" + packed(d.corrected, true) + "\"";
    j += ",\"vel_before\":\"" + packed(d.vel_before, true) + "\"";
    j += ",\"vel_after\":\"" + packed(d.vel_after, true) + "\"";
    j += ",\"knot_t\":" + json_array(d.knot_t);
    j += ",\"knot_y\":" + json_array(d.knot_y);
    if (d.plan) {
        const spectrum_plan& p = *d.plan;
        // Copies the plan's frequencies, indices 0 to nspec inclusive, into a vector for
        // json_array.
        const std::vector<double> fn(p.fn, p.fn + p.nspec + 1);
        // The negative spectra are sent as absolute values, so both sides reach the page as
        // positive magnitudes.
        const auto magnitudes = [](const std::vector<double>& v) {
            std::vector<double> m(v.size());
            for (size_t i = 0; i < v.size(); ++i) m[i] = std::fabs(v[i]);
            return m;
        };
        j += ",\"spectrum\":{\"fn\":" + json_array(fn);
        // A spectrum that failed is sent as null in place of both of its arrays.
        j += ",\"before_pos\":" + (d.before.ok ? json_array(d.before.pos) : "null");
        j += ",\"before_neg\":" + (d.before.ok ? json_array(magnitudes(d.before.neg)) : "null");
        j += ",\"after_pos\":" + (d.after.ok ? json_array(d.after.pos) : "null");
        j += ",\"after_neg\":" + (d.after.ok ? json_array(magnitudes(d.after.neg)) : "null");
        const answers& a = d.req.ans;
        // The two reference coordinates travel inside the spectrum object, so they are null along
        // with it when there is no plan.
        j += ",\"ref_freq\":[" + json_number(a.ref_freq[0]) + "," + json_number(a.ref_freq[1]) + "]";
        j += ",\"ref_amp\":[" + json_number(a.ref_amp[0]) + "," + json_number(a.ref_amp[1]) + "]}";
    } else {
        j += ",\"spectrum\":null";
    }
    j += ",\"alternatives\":" + alternatives_data(d);
    return j + "}";
}

std::string notes(const report_data& d) {
    std::string out;
    const auto note = [&](const std::string& text) {
        if (!text.empty()) out += "<p class=\"note\">" + html_escape(text) + "</p>\n";
    };
    note(d.time_note);
    note(d.srs_note);
    // A negative srs_difference means no comparison was made, and an SRS note takes the place of
    // the agreement line. For example, 0.0031 prints as "0.31 %".
    if (d.srs_difference >= 0 && d.srs_note.empty())
        note(d.req.ans.srs_name + " agrees with the spectrum of " + d.req.ans.corrected_name + " to " +
             format("%.2g", 100 * d.srs_difference) + " %.");
    return out;
}

std::string spectrum_messages(const report_data& d) {
    std::string out;
    const auto block = [&](const char* what, const shown_spectrum& s) {
        // A failed spectrum gets a note with its problem. The captured messages follow only when
        // one_line of them is not empty, and for a failed spectrum they are labelled as basetrim's
        // printed lines.
        if (!s.ok)
            out += "<p class=\"note\">" + std::string(what) + " not available: " + html_escape(s.problem) + ".</p>\n";
        if (one_line(s.messages).empty()) return;
        out += "<p class=\"note\">" + std::string(what) + (s.ok ? "" : ", the lines basetrim prints") +
               ":</p>\n<pre class=\"messages\">" + html_escape(s.messages) + "</pre>\n";
    };
    block("Spectrum of the record", d.before);
    block("Spectrum of the corrected record", d.after);
    return out;
}


// ---- the judgement: checks, recommendation, alternatives ----

// Checks whose pass limit is a least value; every other check passes up to
// its limit.
bool passes_from_limit_up(const assess::check& c) { return std::string(assess::check_id(c.name)) == "low_band_slope"; }

std::string with_unit(double v, const std::string& unit) {
    return unit.empty() ? table_number(v) : table_number(v) + " " + unit;
}

// "pass", "warn" or "fail" as a badge: its colour and the word.
std::string verdict_badge(assess::check::verdict v) {
    // The verdict word serves as both the CSS class and the visible text.
    const std::string word = assess::verdict_name(v);
    return "<span class=\"verdict " + word + "\">" + word + "</span>";
}

// One check's cell: its value with unit and verdict, or why it has no value.
std::string check_cell(const assess::check* c) {
    // A null check means the record or candidate in that column did not get this check.
    if (!c) return "<td class=\"check none\">not made for this one</td>";
    std::string cell = "<td class=\"check\">";
    // A non-finite value shows "no value", and the check's meaning is then added as the reason.
    if (std::isfinite(c->value))
        cell += "<span class=\"value\">" + html_escape(with_unit(c->value, c->unit)) + "</span> ";
    else
        cell += "<span class=\"value\">no value</span> ";
    cell += verdict_badge(c->result);
    if (!std::isfinite(c->value) && !c->meaning.empty())
        cell += "<span class=\"why\">" + html_escape(c->meaning) + "</span>";
    return cell + "</td>";
}

// Linear search by name; the first check with that name wins.
const assess::check* find_check(const assess::judged& j, const std::string& name) {
    for (const assess::check& c : j.checks)
        if (c.name == name) return &c;
    return nullptr;
}

// Index of the run's own baseline among the candidates, or -1.
long run_index(const assess::assessment& as) {
    // The run's own baseline is recognised by the candidate name "run".
    for (size_t k = 0; k < as.candidates.size(); ++k)
        if (as.candidates[k].name == "run") return static_cast<long>(k);
    return -1;
}

// The names of every check, in the order the candidates give them.
std::vector<std::string> check_names(const assess::assessment& as) {
    // Names from the recommended candidate come first, then new ones from each candidate and from
    // the record, each once in first-seen order. Callers must have checked that candidates is
    // non-empty, since as.recommended indexes it.
    std::vector<std::string> names;
    const auto take = [&](const assess::judged& j) {
        for (const assess::check& c : j.checks)
            if (std::find(names.begin(), names.end(), c.name) == names.end()) names.push_back(c.name);
    };
    take(as.candidates[as.recommended]);
    for (const assess::judged& c : as.candidates) take(c);
    take(as.record);
    return names;
}

std::string time_text(double t) { return std::isfinite(t) ? format("%.6g s", t) : "not known"; }

std::string checks_section(const report_data& d) {
    const judgement& jd = d.judged;
    const assess::assessment& as = jd.as;
    std::string h = "<section id=\"checks\">\n<h2>Checks</h2>\n";
    // With no candidates, as.recommended indexes nothing, so the section holds only a note.
    if (as.candidates.empty()) return h + "<p class=\"note\">The run was not judged.</p>\n</section>\n";
    const assess::judged& rec = as.candidates[as.recommended];
    const long run = run_index(as);
    // The run gets its own column only when it exists and is not the recommended candidate, which
    // already has a column.
    const bool run_apart = run >= 0 && static_cast<size_t>(run) != as.recommended;
    h += "<p class=\"hint\">Each check of the record as it is, of the recommended correction" +
         std::string(run_apart ? " and of the run's own baseline" : "") +
         ", with its verdict and the limit it must keep to pass.</p>\n";
    h += "<table class=\"checks\" id=\"checks-table\">\n<thead><tr><th scope=\"col\">check</th><th scope=\"col\">record "
         "before correction</th><th scope=\"col\">recommended: " +
         html_escape(rec.name) + "</th>";
    if (run_apart) h += "<th scope=\"col\">run's own baseline</th>";
    h += "<th scope=\"col\">pass limit</th></tr></thead>\n<tbody>\n";
    for (const std::string& name : check_names(as)) {
        const assess::check* r = find_check(as.record, name);
        const assess::check* c = find_check(rec, name);
        const assess::check* o = run_apart ? find_check(as.candidates[run], name) : nullptr;
        // The words and the limit from a check that was made.
        const assess::check* about = nullptr;
        // The first finite check among recommended, run and record supplies the meaning and limit.
        // For example, if the recommended candidate has no value but the record does, the record's
        // limit is shown.
        for (const assess::check* x : {c, o, r})
            if (x && std::isfinite(x->value) && (!about || !std::isfinite(about->value))) about = x;
        // When none has a value, the first existing check is kept, but no meaning or limit is
        // printed for it.
        if (!about) about = c ? c : o ? o : r;
        h += "<tr><th scope=\"row\">" + html_escape(name);
        if (about && std::isfinite(about->value) && !about->meaning.empty())
            h += "<span class=\"meaning\">" + html_escape(about->meaning) + "</span>";
        h += "</th>" + check_cell(r) + check_cell(c);
        if (run_apart) h += check_cell(o);
        std::string limit;
        if (about && std::isfinite(about->value))
            limit = std::string(passes_from_limit_up(*about) ? "≥ " : "≤ ") + with_unit(about->limit, about->unit);
        h += "<td class=\"limit\">" + html_escape(limit) + "</td></tr>\n";
    }
    h += "</tbody></table>\n<ul class=\"facts\" id=\"windows\">\n";
    h += "<li>Event: " + html_escape(as.windows.how) + "</li>\n";
    h += "<li>The shock ends at " + time_text(as.windows.shock_end_time) + "; the settled tail starts at " +
         time_text(as.windows.tail_start_time) + ".</li>\n";
    h += "<li>Low band: " + html_escape(as.band_how) + "</li>\n</ul>\n";
    // The grid and ensemble notes print only when they are non-empty.
    for (const std::string* note : {&jd.grid_note, &jd.ensemble_note})
        if (!note->empty()) h += "<p class=\"note\">" + html_escape(*note) + "</p>\n";
    return h + "</section>\n";
}

std::string count_text(int n, const char* one, const char* many) {
    // The singular is used only for exactly 1: "0 failures", "1 failure", "2 failures".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string recommendation_section(const report_data& d) {
    const assess::assessment& as = d.judged.as;
    std::string h = "<section id=\"recommendation\">\n<h2>Recommendation</h2>\n";
    if (as.candidates.empty()) return h + "<p class=\"note\">The run was not judged.</p>\n</section>\n";
    const assess::judged& rec = as.candidates[as.recommended];
    h += "<p class=\"recommended\">Recommended: <strong>" + html_escape(rec.name) + "</strong>, " +
         html_escape(rec.what) + " (" + count_text(rec.fails, "failure", "failures") + ", " +
         count_text(rec.warns, "warning", "warnings") + ").</p>\n";
    const long run = run_index(as);
    // Three cases: the run was not judged, the run is the recommendation, or the run is compared
    // by counts with the recommendation.
    if (run < 0) {
        h += "<p class=\"note\" id=\"run-verdict\">The run's own baseline was not judged.</p>\n";
    } else if (static_cast<size_t>(run) == as.recommended) {
        h += "<p id=\"run-verdict\">The run's own baseline is the recommended correction.</p>\n";
    } else {
        const assess::judged& r = as.candidates[run];
        h += "<p class=\"note\" id=\"run-verdict\">The run's own baseline is not the recommended correction: it has " +
             count_text(r.fails, "failure", "failures") + " and " + count_text(r.warns, "warning", "warnings") +
             ", against " + std::to_string(rec.fails) + " and " + std::to_string(rec.warns) + " for " +
             html_escape(rec.name) + ".</p>\n";
    }
    if (!as.reasons.empty()) {
        h += "<ul class=\"reasons\" id=\"reasons\">\n";
        for (const std::string& r : as.reasons) h += "<li>" + html_escape(r) + "</li>\n";
        h += "</ul>\n";
    }
    h += "<p class=\"hint\"><code>basetrim-report --export " + html_escape(rec.name) +
         " FILE</code> writes its corrected record as output file 2 holds it.</p>\n";
    return h + "</section>\n";
}

// A number cell of the alternatives table, with its value for sorting.
std::string number_cell(double v) {
    // data-v holds the value at 17 digits for sorting, blank when not finite, while the cell shows
    // six digits or a dash.
    return "<td class=\"num\" data-v=\"" + (std::isfinite(v) ? format("%.17g", v) : std::string()) + "\">" +
           (std::isfinite(v) ? table_number(v) : std::string("–")) + "</td>";
}

// One mark per check, in the order of the checks table.
std::string verdict_strip(const assess::judged& j, const std::vector<std::string>& names) {
    // Indexed by the verdict, so the verdict values must run 0, 1, 2 as pass, warn, fail, the
    // order the page's hint gives.
    static const char* marks[] = {"✓", "!", "✗"};
    std::string s = "<td class=\"strip\">";
    for (const std::string& name : names) {
        const assess::check* c = find_check(j, name);
        if (!c) {
            s += "<span class=\"mark none\" title=\"" + html_escape(name) + ": not made\">·</span>";
            continue;
        }
        const std::string word = assess::verdict_name(c->result);
        s += "<span class=\"mark " + word + "\" title=\"" + html_escape(name + ": " + word) + "\">" +
             marks[c->result] + "</span>";
    }
    return s + "</td>";
}

std::string alternatives_row(const assess::judged& j, const std::vector<std::string>& names, double vscale,
                             const std::string& cls, const std::string& mark, long k) {
    // k is -1 for the record row, which then gets no data-k; each candidate row carries its index
    // in the candidates list.
    std::string r = "<tr" + (cls.empty() ? std::string() : " class=\"" + cls + "\"") +
                    (k >= 0 ? " data-k=\"" + std::to_string(k) + "\"" : std::string()) + "><th scope=\"row\">" +
                    html_escape(j.name) + mark + "</th><td class=\"what\">" + html_escape(j.what) + "</td>";
    r += number_cell(j.dmax) + number_cell(j.ave_slope) + number_cell(j.low_dmax);
    // Velocities are multiplied by velocity_scale to match the unit in the column heads.
    r += number_cell(j.v_event * vscale) + number_cell(j.v_end * vscale);
    // The counts go through number_cell too, so they sort as numbers.
    r += number_cell(j.fails) + number_cell(j.warns);
    return r + verdict_strip(j, names) + "</tr>\n";
}

// Which candidates' velocities go into the page: all but the run (whose
// velocity is the corrected record's, already there) while the record is
// short; for a long record, a budget of samples: the recommended one
// always, the searches' band, their median, then the others best first.
constexpr size_t max_velocity_candidates = 12;
// room is 3000000 / n whole series. For example, n = 500000 samples gives room 6, and n = 2000
// gives 1500, which max_velocity_candidates holds down to 12.
constexpr size_t velocity_value_budget = 3000000;  // values of the velocity series the overlay adds

// One choice shared by the table and the data block. velocity runs parallel to
// assessment::candidates.
struct overlay_choice {
    std::vector<bool> velocity;  // per candidate: its velocity is in the page
    bool band = false;           // the searches' band is in the page
    size_t searched = 0;         // how many candidates are searches, their median not counted
};

// A member of the independent searches (not their median).
bool search_member(const assess::judged& c) { return c.searched && c.name != "search_median"; }

overlay_choice choose_overlay(const assess::assessment& as, size_t n) {
    overlay_choice o;
    o.velocity.assign(as.candidates.size(), false);
    for (const assess::judged& c : as.candidates) o.searched += search_member(c);
    // The floor of 1 keeps room for the recommended candidate however long the record, and n of 0
    // counts as 1.
    size_t room = std::max<size_t>(1, velocity_value_budget / std::max<size_t>(n, 1));
    size_t taken = 0;
    const long run = run_index(as);
    const auto take = [&](size_t k) {
        // take never picks the run, whose velocity is the corrected record's, and never picks a
        // candidate twice. It stops at 12 candidates or when room is used up.
        if (static_cast<long>(k) == run || o.velocity[k] || taken >= max_velocity_candidates || room == 0) return;
        o.velocity[k] = true;
        ++taken;
        --room;
    };
    take(as.recommended);
    // The band costs two series, its minimum and maximum, and needs at least two searches to span
    // anything.
    if (o.searched >= 2 && room >= 2) {
        o.band = true;
        room -= 2;
    }
    std::vector<size_t> order;
    // search_median is taken right after the band, ahead of the ranked others.
    for (size_t k = 0; k < as.candidates.size(); ++k)
        if (as.candidates[k].name == "search_median") take(k);
        else order.push_back(k);
    // Candidates that are not searches come first, then fewer failures, fewer warnings and lower
    // badness. stable_sort keeps the candidate order among ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const assess::judged &a = as.candidates[x], &b = as.candidates[y];
        if (a.searched != b.searched) return !a.searched;
        if (a.fails != b.fails) return a.fails < b.fails;
        if (a.warns != b.warns) return a.warns < b.warns;
        return a.badness < b.badness;
    });
    for (size_t k : order) take(k);
    return o;
}

// The band of the searches at each point: smallest and largest of the
// members' values, or empty when a member has none there.
void band_of(const std::vector<const std::vector<double>*>& members, std::vector<double>& lo, std::vector<double>& hi,
             double scale) {
    lo.clear();
    hi.clear();
    if (members.empty()) return;
    // Every member must match the first one's length; otherwise both outputs stay empty.
    const size_t n = members[0]->size();
    for (const auto* m : members)
        if (m->size() != n) return;
    lo.assign(n, 0);
    hi.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // fmin and fmax skip a NaN operand, so a NaN in one member does not blank the band at that
        // point.
        double a = (*members[0])[i], b = a;
        for (const auto* m : members) {
            a = std::fmin(a, (*m)[i]);
            b = std::fmax(b, (*m)[i]);
        }
        lo[i] = a * scale;
        hi[i] = b * scale;
    }
}

std::vector<double> scaled(const std::vector<double>& v, double s) {
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = v[i] * s;
    return out;
}

std::string alternatives_section(const report_data& d) {
    const judgement& jd = d.judged;
    const assess::assessment& as = jd.as;
    std::string h = "<section id=\"alternatives\">\n<h2>Alternatives</h2>\n";
    if (as.candidates.empty()) return h + "<p class=\"note\">The run was not judged.</p>\n</section>\n";
    const std::vector<std::string> names = check_names(as);
    const std::string vu = html_escape(jd.velocity_unit);
    h += "<p class=\"hint\">Every candidate correction, judged by the same checks as the record. Click a column head "
         "to sort by it. Marks, one per check in the order of the checks table: ✓ pass, ! warn, ✗ fail.</p>\n";
    h += "<table class=\"alternatives\" id=\"alternatives-table\">\n<thead><tr>"
         "<th scope=\"col\" data-sort=\"text\">name</th><th scope=\"col\" data-sort=\"text\">what</th>"
         "<th scope=\"col\" data-sort=\"num\">dmax, dB</th><th scope=\"col\" data-sort=\"num\">ave_slope, dB</th>"
         "<th scope=\"col\" data-sort=\"num\">low-band dmax, dB</th>"
         "<th scope=\"col\" data-sort=\"num\">velocity at the event<span class=\"unit\">" + vu + "</span></th>"
         "<th scope=\"col\" data-sort=\"num\">velocity at the end<span class=\"unit\">" + vu + "</span></th>"
         "<th scope=\"col\" data-sort=\"num\">failures</th><th scope=\"col\" data-sort=\"num\">warnings</th>"
         "<th scope=\"col\">checks</th></tr></thead>\n";
    h += "<tbody class=\"reference\">\n" +
         alternatives_row(as.record, names, jd.velocity_scale, "record", "", -1) + "</tbody>\n<tbody>\n";
    for (size_t k = 0; k < as.candidates.size(); ++k) {
        const bool rec = k == as.recommended;
        h += alternatives_row(as.candidates[k], names, jd.velocity_scale, rec ? "recommended" : "",
                              rec ? " <span class=\"badge\">recommended</span>" : "", static_cast<long>(k));
    }
    h += "</tbody></table>\n";

    // Same call as in alternatives_data, so this note and these toggles match what the data block
    // holds.
    const overlay_choice o = choose_overlay(as, d.th.amp_in.size());
    const long run = run_index(as);
    h += "<h3>Velocity of the candidates</h3>\n";
    h += "<p class=\"hint\">Velocity of the record and of each candidate's corrected record, in " + vu +
         ". Tick a candidate to draw it in both plots; zoom as in the plots above";
    if (o.band) h += "; the shaded band spans the " + std::to_string(o.searched) + " independent searches";
    h += ".</p>\n";
    size_t with_velocity = 0;
    for (bool v : o.velocity) with_velocity += v;
    // The run is left out of the others, because its velocity is always present as the corrected
    // record.
    const size_t others = as.candidates.size() - (run >= 0 ? 1 : 0);
    // For example, with 20 candidates including the run, others is 19; if 12 were taken, the note
    // reads "12 of the other 19".
    if (with_velocity < others)
        h += "<p class=\"note\" id=\"velocity-limit\">The page holds the velocity of " + std::to_string(with_velocity) +
             " of the other " + std::to_string(others) + " candidates, to stay quick with " + std::to_string(d.th.n) +
             " samples; the rest are drawn in the spectra only.</p>\n";
    h += "<div class=\"toggles\" id=\"candidate-toggles\">\n";
    h += "<label class=\"toggle\"><input type=\"checkbox\" data-line=\"record\" checked><span class=\"swatch\"></span>"
         "record</label>\n";
    for (size_t k = 0; k < as.candidates.size(); ++k) {
        const assess::judged& c = as.candidates[k];
        // The recommended candidate, the run and the search median start ticked; every other
        // candidate starts unticked.
        const bool main = k == as.recommended || static_cast<long>(k) == run || c.name == "search_median";
        // The run counts as having a velocity even though choose_overlay never takes it.
        const bool in_velocity = o.velocity[k] || static_cast<long>(k) == run;
        h += "<label class=\"toggle" + std::string(k == as.recommended ? " recommended" : "") +
             "\"><input type=\"checkbox\" data-line=\"" + std::to_string(k) + "\"" + (main ? " checked" : "") +
             "><span class=\"swatch\"></span>" + html_escape(c.name) +
             (in_velocity ? "" : " <span class=\"only\">(spectrum only)</span>") + "</label>\n";
    }
    if (o.band)
        h += "<label class=\"toggle\"><input type=\"checkbox\" data-line=\"band\" checked><span class=\"swatch\">"
             "</span>band of the searches</label>\n";
    h += "</div>\n<label class=\"control\"><input type=\"checkbox\" id=\"fit-candidates\" checked> velocity axis "
         "around the candidates (the record's velocity may run off it)</label>\n";
    h += "<div class=\"plot\" id=\"alt-velocity-plot\"></div>\n";
    h += "<h3>Positive spectra of the candidates</h3>\n<p class=\"hint\">Positive shock response spectrum, 5 % "
         "damping, of the record (dashed) and of each candidate ticked above, on log-log axes.</p>\n";
    h += "<div class=\"plot\" id=\"alt-spectrum-plot\"></div>\n";
    return h + "</section>\n";
}

// The alternatives' part of the data block: names, velocities (as chosen
// by choose_overlay), positive spectra and the searches' band.
std::string alternatives_data(const report_data& d) {
    const judgement& jd = d.judged;
    const assess::assessment& as = jd.as;
    if (as.candidates.empty()) return "null";
    const overlay_choice o = choose_overlay(as, d.th.amp_in.size());
    const long run = run_index(as);
    const double vs = jd.velocity_scale;
    // A candidate with no positive spectrum is sent as null.
    const auto spectrum = [](const assess::judged& j) { return j.pos.empty() ? std::string("null") : json_array(j.pos); };
    std::string j = "{\"velocity_scale\":" + json_number(vs) + ",\"velocity_unit\":" + json_string(jd.velocity_unit);
    j += ",\"fn\":" + json_array(jd.fn) + ",\"record_pos\":" + spectrum(as.record);
    j += ",\"recommended\":" + std::to_string(as.recommended) + ",\"run\":" + std::to_string(run);
    j += ",\"candidates\":[";
    for (size_t k = 0; k < as.candidates.size(); ++k) {
        const assess::judged& c = as.candidates[k];
        if (k) j += ",";
        j += "{\"name\":" + json_string(c.name) + ",\"searched\":" + (c.searched ? "true" : "false");
        // Velocities are scaled before packing, so the page receives them in velocity_unit;
        // candidates that were not chosen get null.
        j += ",\"velocity\":" + (o.velocity[k] ? "\"" + packed(scaled(c.velocity, vs), true) + "\"" : std::string("null"));
        j += ",\"pos\":" + spectrum(c) + "}";
    }
    j += "]";
    if (o.band) {
        std::vector<const std::vector<double>*> vel, pos;
        for (const assess::judged& c : as.candidates) {
            // Only search members, not their median, make the band. A member without a positive
            // spectrum drops out of the spectrum band but still counts for the velocity band.
            if (!search_member(c)) continue;
            vel.push_back(&c.velocity);
            if (!c.pos.empty()) pos.push_back(&c.pos);
        }
        std::vector<double> lo, hi, plo, phi;
        band_of(vel, lo, hi, vs);
        // The spectrum band is unscaled. If the members' spectra differ in length, its arrays come
        // out empty.
        band_of(pos, plo, phi, 1);
        j += ",\"band\":{\"count\":" + std::to_string(o.searched) + ",\"vel_min\":\"" + packed(lo, true) +
             "\",\"vel_max\":\"" + packed(hi, true) + "\",\"pos_min\":" + json_array(plo) +
             ",\"pos_max\":" + json_array(phi) + "}";
    } else {
        j += ",\"band\":null";
    }
    return j + "}";
}

}  // namespace

// A JSON string that may stand inside a script element: < > & are
// escaped too, so no text can close the element or start a comment.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each started group of three bytes: 10 bytes reserve 16 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each full group of three bytes forms a 24-bit value, cut into four 6-bit digits.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One byte left over gives two digits and "=="; two bytes give three digits and "=". For
    // example, 4 bytes give one full group plus one leftover, 8 characters in all.
    if (i + 1 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Escapes the five characters that are special in HTML text and in quoted attributes, so the
// result fits in either.
std::string html_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// %.17g gives enough digits to read back the same double. Non-finite values, which JSON numbers
// cannot hold, become null.
std::string json_number(double v) { return std::isfinite(v) ? format("%.17g", v) : "null"; }

std::string packed(const std::vector<double>& values, bool single) {
    std::string bytes;
    // single stores each value as a 4-byte float, otherwise as an 8-byte double. For example, 1000
    // floats make 4000 bytes, or 5336 base64 characters.
    bytes.reserve(values.size() * (single ? 4 : 8));
    for (double v : values) {
        if (single)
            put_le<float, uint32_t>(bytes, static_cast<float>(v));
        else
            put_le<double, uint64_t>(bytes, v);
    }
    return base64(bytes);
}

std::string table_number(double v) {
    // Infinities are written as words; every other value, NaN included, goes through %.6g.
    if (std::isinf(v)) return v > 0 ? "infinite" : "-infinite";
    return format("%.6g", v);
}

std::string report_page(const report_data& d) {
    const std::string title = "basetrim report: " + d.req.ans.input_name;
    std::string h;
    // Reserves about 36 bytes per sample plus room for the fixed text and scripts, so the string
    // reallocates less while the page grows.
    h.reserve(static_cast<size_t>(d.th.n) * 36 + 200000);
    h += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    h += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    h += "<title>" + html_escape(title) + "</title>\n";
    // Errors of any script on the page are kept for the page's render check.
    h += "<script>window.report_errors=[];window.addEventListener('error',function(e){window.report_errors.push("
         "String(e.message||e.type));},true);window.addEventListener('unhandledrejection',function(e){window."
         "report_errors.push(String(e.reason));});</script>\n";
    // Both style sheets go through inline_block, so a body holding its own closing tag stops the
    // build.
    h += inline_block("style", uplot_style());
    h += inline_block("style", page_style());
    h += "</head>\n<body>\n<main>\n";
    h += "<h1>" + html_escape(title) + "</h1>\n";
    h += "<section id=\"summary\">\n<h2>Summary</h2>\n<div class=\"tables\">\n<div>\n";
    h += measures_table(d);
    h += record_table(d);
    h += "</div>\n<div>\n";
    h += answers_table(d);
    h += "</div>\n</div>\n";
    h += notes(d);
    h += "</section>\n";
    h += checks_section(d);
    h += recommendation_section(d);
    h += "<section id=\"time-plots\">\n<h2>Record, baseline and corrected record</h2>\n";
    h += "<p class=\"hint\">Drag across a plot to zoom in on that time span, double-click to see the whole "
         "record again; both plots follow. Dots are the knots of the chosen baseline. Click a legend entry to "
         "hide or show its line.</p>\n";
    h += "<label class=\"control\"><input type=\"checkbox\" id=\"fit-baseline\"> amplitude axis around the "
         "baseline</label>\n";
    h += "<div class=\"plot\" id=\"record-plot\"></div>\n";
    h += "<h2>Velocity before and after the correction</h2>\n";
    h += "<p class=\"hint\">Cumulative trapezoidal integral of the record and of the corrected record, in the "
         "record's unit times seconds. A zero shift shows as a velocity that drifts instead of returning to "
         "zero.</p>\n";
    h += "<div class=\"plot\" id=\"velocity-plot\"></div>\n</section>\n";
    h += "<section id=\"spectrum-plots\">\n<h2>Shock response spectra</h2>\n";
    h += "<p class=\"hint\">Absolute acceleration, 5 % damping, positive and negative spectra of the record "
         "(dashed) and of the corrected record (solid), with the reference line between the two "
         "coordinates.</p>\n";
    h += "<div class=\"plot\" id=\"spectrum-plot\"></div>\n";
    h += spectrum_messages(d);
    h += "</section>\n";
    h += alternatives_section(d);
    h += "</main>\n";
    h += "<pre id=\"render-check\" hidden></pre>\n";
    // The data sits in a non-executing JSON script element. json_string's escaping of < > & keeps
    // any text in it from closing the element.
    h += "<script type=\"application/json\" id=\"report-data\">" + data_block(d) + "</script>\n";
    h += inline_block("script", uplot_script());
    h += inline_block("script", page_script());
    h += "</body>\n</html>\n";
    return h;
}

void write_page(const std::string& name, const std::string& page) {
    // Whole or not at all: an earlier page stays as it was when the write fails.
    replace_file(name, page);
}

}  // namespace basetrim::report
