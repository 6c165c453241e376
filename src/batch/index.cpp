/*
 * Builds the batch index from channel folders: read_rows walks OUT/RECORD/CHANNEL, reads each
 * status.json and, for channels that succeeded, summary.json into an index_row. summary_csv and
 * index_html render the same rows in the same order, and write_index writes both files into OUT.
 * Numbers not read stay NaN and negative counts stand for not known; both show as empty cells. The
 * page's script sorts the table by a clicked column, numeric ones by each cell's data-v.
 */
#include "batch/index.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "batch/channel_run.h"
#include "batch/error.h"
#include "batch/files.h"
#include "batch/json_value.h"
#include "report/page.h"

namespace basetrim::batch {

namespace fs = std::filesystem;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Hidden names are skipped, which leaves out temporary folders and lock files; sorting keeps the
// rows in a stable order.
std::vector<std::string> subfolders(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ec2;
        if (!name.empty() && name[0] != '.' && it->is_directory(ec2)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A count is set only when the JSON holds a number, otherwise the caller's value stays; verdicts
// are appended as "name verdict", joined by "; ".
void read_checks(const json_value& c, int& fails, int& warns, std::string& each) {
    const json_value& f = c["fails"];
    const json_value& w = c["warns"];
    if (f.type == json_value::kind::number) fails = static_cast<int>(f.number);
    if (w.type == json_value::kind::number) warns = static_cast<int>(w.number);
    for (const json_value& ch : c["checks"].items)
        each += (each.empty() ? "" : "; ") + ch["name"].str() + " " + ch["verdict"].str();
}

// Read or parse failures throw batch_error, which read_rows turns into a failed row. The unit is
// taken here only when status.json gave none; the candidate named "run" fills the run columns and
// the one named as recommended fills those, both when the names agree, and an empty recommendation
// matches none.
void read_summary(index_row& r, const std::string& path) {
    const json_value s = parse_json(read_whole_file(path), path);
    r.velocity_unit = s["record"]["velocity_unit"].str();
    if (r.unit.empty()) r.unit = s["record"]["unit"].str();
    read_checks(s["before"], r.before_fails, r.before_warns, r.before_checks);
    r.recommended = s["recommended"].str();
    for (const json_value& c : s["candidates"].items) {
        const std::string& name = c["name"].str();
        if (name == "run") {
            read_checks(c, r.run_fails, r.run_warns, r.run_checks);
            r.run_dmax = c["dmax"].num();
            r.run_ave_slope = c["ave_slope"].num();
            r.run_v_event = c["velocity_at_event"].num();
            r.run_v_end = c["velocity_at_end"].num();
        }
        if (name == r.recommended && !name.empty()) {
            read_checks(c, r.recommended_fails, r.recommended_warns, r.recommended_checks);
            r.recommended_v_event = c["velocity_at_event"].num();
            r.recommended_v_end = c["velocity_at_end"].num();
        }
    }
}

std::string number(double v) {
    if (!std::isfinite(v)) return "";
    char buf[32];
    // Six significant digits: 0.000123456789 prints as "0.000123457".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string count(int v) { return v < 0 ? "" : std::to_string(v); }

std::string csv_field(const std::string& s) {
    // Fields with a comma, quote, CR or LF are quoted, with inner quotes doubled: a"b becomes
    // "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

std::string verdicts_cell(int fails, int warns, const std::string& each) {
    using report::html_escape;
    // A negative fail count means the checks were not read, shown as an empty cell.
    if (fails < 0) return "<td class=\"num\"></td>";
    std::string text = fails == 0 && warns == 0 ? "all pass"
                                                : (fails ? std::to_string(fails) + " fail" : std::string()) +
                                                      (fails && warns ? ", " : "") +
                                                      (warns ? std::to_string(warns) + " warn" : std::string());
    const char* cls = fails ? "fail" : warns ? "warn" : "pass";
    // data-v of fails * 1000 + warns sorts by fails first while warns stay below 1000: 2 fails and
    // 1 warn give 2001, above 1 fail and 999 warns at 1999.
    return "<td class=\"num " + std::string(cls) + "\" data-v=\"" + std::to_string(fails * 1000 + warns) +
           "\" title=\"" + html_escape(each) + "\">" + html_escape(text) + "</td>";
}

std::string number_cell(double v) {
    const std::string n = number(v);
    // An unknown number gives an empty data-v, which the script reads as NaN and puts last.
    return "<td class=\"num\" data-v=\"" + n + "\">" + n + "</td>";
}

std::string text_cell(const std::string& s, const std::string& title = "") {
    using report::html_escape;
    return "<td" + (title.empty() ? std::string() : " title=\"" + html_escape(title) + "\"") + ">" + html_escape(s) +
           "</td>";
}

const char* page_style = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin: 0 0 .3em; }
p.summary { margin: 0 0 1em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: .25em .5em; vertical-align: top; }
th { background: #f0f0f0; cursor: pointer; user-select: none; white-space: nowrap; position: sticky; top: 0; }
th[data-dir="asc"]::after { content: " \25B2"; }
th[data-dir="desc"]::after { content: " \25BC"; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
td.message { max-width: 30em; }
tr.failed td { background: #fdecea; }
td.pass { color: #1a7f37; } td.warn { color: #9a6700; } td.fail { color: #cf222e; font-weight: bold; }
)";

// Clicking a head sorts ascending, or descending when that column is already ascending; rows with
// unknown numbers go last in both directions because that comparison is not multiplied by dir.
// Text compares with numeric collation, so "ch2" sorts before "ch10". sortBy is also exposed as
// window.basetrim_index.
const char* page_script = R"(
(function () {
  const table = document.getElementById('rows');
  const heads = Array.from(table.tHead.rows[0].cells);
  function key(row, col, numeric) {
    const cell = row.cells[col];
    if (!numeric) return cell.textContent;
    const v = cell.dataset.v;
    return v === undefined || v === '' ? NaN : Number(v);
  }
  function sortBy(col) {
    const th = heads[col];
    const numeric = th.dataset.type === 'num';
    const dir = th.dataset.dir === 'asc' ? -1 : 1;
    heads.forEach(h => delete h.dataset.dir);
    th.dataset.dir = dir === 1 ? 'asc' : 'desc';
    const body = table.tBodies[0];
    const rows = Array.from(body.rows);
    rows.sort((a, b) => {
      const x = key(a, col, numeric), y = key(b, col, numeric);
      if (numeric) {
        if (isNaN(x) || isNaN(y)) return isNaN(x) - isNaN(y);  // values not known go last
        return (x - y) * dir;
      }
      return x.localeCompare(y, undefined, { numeric: true }) * dir;
    });
    rows.forEach(r => body.appendChild(r));
  }
  heads.forEach((th, col) => th.addEventListener('click', () => sortBy(col)));
  window.basetrim_index = { sortBy };
})();
)";

}  // namespace

// The six measured numbers start as NaN so a row whose summary is never read shows them empty.
index_row::index_row()
    : run_dmax(nan), run_ave_slope(nan), run_v_event(nan), run_v_end(nan), recommended_v_event(nan),
      recommended_v_end(nan) {}

std::vector<index_row> read_rows(const std::string& out) {
    std::vector<index_row> rows;
    for (const std::string& rec : subfolders(out)) {
        for (const std::string& ch : subfolders(out + "/" + rec)) {
            const std::string dir = out + "/" + rec + "/" + ch;
            std::error_code ec;
            // Only folders holding a regular status.json become rows.
            if (!fs::is_regular_file(dir + "/" + status_file, ec)) continue;
            index_row r;
            r.folder = rec + "/" + ch;
            r.record = rec;
            r.channel = ch;
            try {
                const json_value s = parse_json(read_whole_file(dir + "/" + status_file, 1 << 20), dir + "/" + status_file);
                r.record_path = s["record"].str();
                // The shown record is the file name of the record path in the status, and the
                // channel its non-empty channel string; otherwise the folder names stand.
                if (!r.record_path.empty()) r.record = fs::path(r.record_path).filename().string();
                if (s["channel"].type == json_value::kind::string && !s["channel"].text.empty())
                    r.channel = s["channel"].text;
                r.unit = s["unit"].str();
                // Any status but "ok" is shown as "failed".
                r.status = s["status"].str() == "ok" ? "ok" : "failed";
                r.message = s["message"].str();
            } catch (const batch_error& e) {
                r.status = "failed";
                r.message = e.what();
            }
            if (r.status == "ok") {
                try {
                    read_summary(r, dir + "/summary.json");
                } catch (const batch_error& e) {
                    r.status = "failed";
                    r.message = e.what();
                }
                // Whether report.html exists is checked only for rows whose status file said ok.
                r.has_report = fs::is_regular_file(dir + "/report.html", ec);
            }
            rows.push_back(std::move(r));
        }
    }
    return rows;
}

std::string summary_csv(const std::vector<index_row>& rows) {
    // The header's columns are in the order of the fields below; every line ends in CR LF.
    std::string csv =
        "record,channel,unit,status,message,before_fails,before_warns,run_fails,run_warns,recommended_fails,"
        "recommended_warns,run_dmax,run_ave_slope,run_velocity_at_event,run_velocity_at_end,recommended,"
        "recommended_velocity_at_event,recommended_velocity_at_end,velocity_unit,report\r\n";
    for (const index_row& r : rows) {
        const std::string fields[] = {r.record,
                                      r.channel,
                                      r.unit,
                                      r.status,
                                      r.message,
                                      count(r.before_fails),
                                      count(r.before_warns),
                                      count(r.run_fails),
                                      count(r.run_warns),
                                      count(r.recommended_fails),
                                      count(r.recommended_warns),
                                      number(r.run_dmax),
                                      number(r.run_ave_slope),
                                      number(r.run_v_event),
                                      number(r.run_v_end),
                                      r.recommended,
                                      number(r.recommended_v_event),
                                      number(r.recommended_v_end),
                                      r.velocity_unit,
                                      r.has_report ? r.folder + "/report.html" : ""};
        std::string line;
        for (const std::string& f : fields) {
            // A comma goes before every field but the first, found by comparing the field's
            // address with the array's start.
            if (&f != fields) line += ',';
            line += csv_field(f);
        }
        csv += line + "\r\n";
    }
    return csv;
}

std::string index_html(const std::vector<index_row>& rows, const std::string& title) {
    using report::html_escape;
    size_t failed = 0;
    for (const index_row& r : rows) failed += r.status != "ok";
    std::string h = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                    html_escape(title) + "</title>\n<style>" + page_style + "</style>\n</head>\n<body>\n<h1>" +
                    html_escape(title) + "</h1>\n<p class=\"summary\" id=\"summary\">" + std::to_string(rows.size()) +
                    " channels: " + std::to_string(rows.size() - failed) + " succeeded, " + std::to_string(failed) +
                    " failed. Click a column's head to sort by it; hover over the checks to see each verdict.</p>\n";
    h += "<table id=\"rows\">\n<thead><tr>";
    // The flag marks numeric columns, written as data-type="num" for the script; the 17 heads are
    // in the order the cells are written for each row below.
    const std::pair<const char*, bool> heads[] = {
        {"record", false},          {"channel", false},         {"unit", false},
        {"status", false},          {"message", false},         {"checks before", true},
        {"checks, run", true},      {"checks, recommended", true}, {"dmax, run", true},
        {"ave_slope, run", true},   {"velocity at event, run", true}, {"velocity at end, run", true},
        {"recommended", false},     {"velocity at event, recommended", true},
        {"velocity at end, recommended", true}, {"velocity unit", false}, {"report", false}};
    for (const auto& [name, numeric] : heads)
        h += std::string("<th") + (numeric ? " data-type=\"num\"" : "") + ">" + name + "</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (const index_row& r : rows) {
        h += r.status == "ok" ? "<tr>" : "<tr class=\"failed\">";
        h += text_cell(r.record, r.record_path) + text_cell(r.channel) + text_cell(r.unit) + text_cell(r.status);
        h += "<td class=\"message\">" + html_escape(r.message) + "</td>";
        h += verdicts_cell(r.before_fails, r.before_warns, r.before_checks);
        h += verdicts_cell(r.run_fails, r.run_warns, r.run_checks);
        h += verdicts_cell(r.recommended_fails, r.recommended_warns, r.recommended_checks);
        h += number_cell(r.run_dmax) + number_cell(r.run_ave_slope) + number_cell(r.run_v_event) +
             number_cell(r.run_v_end);
        h += text_cell(r.recommended) + number_cell(r.recommended_v_event) + number_cell(r.recommended_v_end);
        h += text_cell(r.velocity_unit);
        // The link is relative to index.html in OUT, such as "rec/ch1/report.html".
        h += r.has_report ? "<td><a href=\"" + html_escape(r.folder) + "/report.html\">report</a></td>" : "<td></td>";
        h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n<script>" + std::string(page_script) + "</script>\n</body>\n</html>\n";
    return h;
}

// Throws when OUT is not a folder or holds no channel rows, writing nothing then; otherwise
// summary.csv and index.html are both replaced. The title is the last part of OUT's absolute path,
// so "runs/quake" gives "basetrim batch: quake".
index_result write_index(const std::string& out) {
    std::error_code ec;
    if (!fs::is_directory(out, ec)) throw batch_error(out + ": no such folder");
    const std::vector<index_row> rows = read_rows(out);
    if (rows.empty())
        throw batch_error(out + ": holds no channel folders of basetrim-batch (RECORD/CHANNEL/status.json)");
    index_result r;
    r.rows = rows.size();
    for (const index_row& row : rows) r.failed += row.status != "ok";
    write_file_replacing(out + "/summary.csv", summary_csv(rows));
    const std::string title = "basetrim batch: " + fs::absolute(out).lexically_normal().filename().string();
    write_file_replacing(out + "/index.html", index_html(rows, title));
    return r;
}

}  // namespace basetrim::batch
