// Fixtures of the batch tests: small CSV records with two channels each,
// an answers template, and basetrim-batch run with the programs as built.
#pragma once

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "report/report_support.h"
#include "support/harness.h"

namespace batch_test {

// A drop-like record: a half-sine at 20 ms with a zero shift after it on
// the first channel, half of it and a negative shift on the second, a little
// ringing on both; 2,000 samples at 20 kHz. `zero_second` makes the second
// channel all zero, which basetrim refuses.
inline std::string record_csv(int k, bool zero_second = false) {
    std::string text = "time,ax [g],ay [g]\n";
    for (int i = 0; i < 2000; ++i) {
        const double t = (i - 200) / 20000.0;
        double a = t >= 0 && t < 0.002 ? 50 * std::sin(M_PI * t / 0.002) : 0;
        double b = a * 0.5;
        if (t > 0) {
            a += 0.3 + 0.1 * k;
            b -= 0.2;
        }
        a += 0.05 * std::sin(2 * M_PI * 900 * t + k);
        b += 0.04 * std::sin(2 * M_PI * 1300 * t);
        if (zero_second) b = 0;
        text += basetrim_test::format("%.8g,%.8g,%.8g\n", t, a, b);
    }
    return text;
}

// The answers template with `trials` trials and 40 knots at most.
inline std::string answers_template(int trials = 20) {
    return "@RECORD@\nbase.txt\ncorr.txt\nsrs.txt\ncoef.txt\n1\n1\n" + std::to_string(trials) +
           "\n0\n20 8\n1000 400\n0.5\n40\na\n";
}

// `dir`/recs with rec0.csv, rec1.csv, rec2.csv, and `dir`/answers.template.
inline void write_fixture(const std::string& dir, bool failing = false, int trials = 20) {
    mkdir((dir + "/recs").c_str(), 0777);
    for (int k = 0; k < 3; ++k)
        basetrim_test::write_file(dir + "/recs/rec" + std::to_string(k) + ".csv", record_csv(k, failing && k == 1));
    basetrim_test::write_file(dir + "/answers.template", answers_template(trials));
}

inline std::string batch_exe() { return BASETRIM_BATCH_EXE; }

// basetrim-batch with `args` in `dir`, basetrim and basetrim-report as built.
inline report_test::command_result run_batch(const std::string& dir, const std::vector<std::string>& args,
                                             int limit_s = 300) {
    setenv("BASETRIM", BASETRIM_EXE, 1);
    setenv("BASETRIM_REPORT", BASETRIM_REPORT_EXE, 1);
    std::vector<std::string> argv{batch_exe()};
    argv.insert(argv.end(), args.begin(), args.end());
    return report_test::run_command(argv, dir, limit_s);
}

// The rows of an RFC 4180 file, fields unquoted.
inline std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            any = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        } else if (c == '\n') {
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
        } else {
            field += c;
            any = true;
        }
    }
    (void)any;
    return rows;
}

// summary.csv as one map per row, by the header's names.
inline std::vector<std::map<std::string, std::string>> csv_rows(const std::string& path) {
    const auto rows = parse_csv(basetrim_test::read_file(path));
    std::vector<std::map<std::string, std::string>> out;
    for (size_t r = 1; r < rows.size(); ++r) {
        std::map<std::string, std::string> m;
        for (size_t c = 0; c < rows[0].size() && c < rows[r].size(); ++c) m[rows[0][c]] = rows[r][c];
        out.push_back(m);
    }
    return out;
}

}  // namespace batch_test
