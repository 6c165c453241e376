/*
 * Turns the planned work into standalone shell command lines, one per channel job. Each line
 * reruns this program on a single record, with -j 1 and --no-index, so the lines can run in any
 * order and the index is built afterwards with --index. shell_quote leaves plain words bare and
 * single-quotes everything else.
 */
#include "batch/plan.h"

#include <cstdio>

namespace basetrim::batch {

// Inside single quotes only the quote itself needs work: it's becomes 'it'\''s'. An empty string
// becomes ''.
std::string shell_quote(const std::string& s) {
    if (!s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./=:,+@%") ==
                          std::string::npos)
        return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::vector<std::string> plan_lines(const std::string& self, const batch_options& o, const std::string& answers_abs,
                                    const std::string& out_abs, const std::vector<record_work>& work) {
    std::string common = shell_quote(self) + " --no-index -j 1 --answers " + shell_quote(answers_abs) + " --out " +
                         shell_quote(out_abs);
    if (!o.unit.empty()) common += " --unit " + shell_quote(o.unit);
    if (o.sample_rate > 0) {
        char buf[40];
        // %.17g keeps every bit of the double, so the child process reads back the same rate.
        std::snprintf(buf, sizeof buf, "%.17g", o.sample_rate);
        common += std::string(" --sample-rate ") + buf;
    }
    if (o.ensemble >= 0) common += " --ensemble " + std::to_string(o.ensemble);
    std::vector<std::string> lines;
    for (const record_work& w : work) {
        for (const channel_job& j : w.jobs) {
            // A record that could not be listed: run it as the plain run
            // would, so that its failure lands in the same folder.
            const bool listed = j.error.empty() || j.index > 0;
            std::string line = common;
            if (listed || !o.channels.empty()) line += " --channel " + shell_quote(j.selector);
            lines.push_back(line + " " + shell_quote(w.record));
        }
    }
    return lines;
}

}  // namespace basetrim::batch
