#include "report/answers_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/dialogue.h"
#include "core/limits.h"
#include "core/prompts.h"
#include "core/text_in.h"

namespace basetrim::report {

namespace {

// A whole token as "%lf" reads it.
bool to_real(const std::string& tok, double& value) { return basetrim::convert_real(tok, value); }

// A whole token as "%ld" reads it, within 32 bits.
bool to_int(const std::string& tok, int32_t& value) {
    int64_t v = 0;
    if (!basetrim::convert_int(tok, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// An answers file holds a few hundred bytes; reading stops past this many.
constexpr size_t max_answers_bytes = size_t{1} << 20;

}  // namespace

void parse_answers(const std::string& text, const std::string& name, report_request& req) {
    // Split into whitespace-delimited tokens, as basetrim reads its answers.
    std::vector<std::string> tokens;
    std::string tok;
    for (char c : text) {
        if (is_space(static_cast<unsigned char>(c))) {
            if (!tok.empty()) tokens.push_back(std::move(tok));
            tok.clear();
        } else {
            tok.push_back(c);
        }
    }
    if (!tok.empty()) tokens.push_back(std::move(tok));

    // Convert each token by the form of its prompt; a missing or
    // unconvertible answer names its place and its prompt.
    constexpr size_t required = answer_count - 1;  // the final key may be missing
    if (tokens.size() < required) {
        throw report_error(name + ": the answers end after " + std::to_string(tokens.size()) +
                           " of the " + std::to_string(required) + " answers, before the " +
                           prompts[tokens.size()].meaning);
    }
    answers& a = req.ans;
    double real[answer_count] = {};    // the real answers, by id
    int32_t integer[answer_count] = {};  // the whole-number answers, by id
    req.given.clear();
    for (const prompt& p : prompts) {
        const size_t i = p.id;
        const std::string t = i < tokens.size() ? tokens[i] : "";
        const std::string place = name + ": answer " + std::to_string(i + 1) + ", the " + p.meaning + ", ";
        given_answer g{p.meaning, t, ""};
        switch (p.form) {
        case answer_form::name:
            if (t.size() >= static_cast<size_t>(name_capacity))
                throw report_error(place + "is longer than " + std::to_string(name_capacity - 1) + " characters");
            break;
        case answer_form::real:
            if (!to_real(t, real[i])) throw report_error(place + "is not a number: " + quoted(t));
            break;
        case answer_form::integer:
            if (!to_int(t, integer[i])) throw report_error(place + "is not a whole number: " + quoted(t));
            break;
        case answer_form::key:
            if (t.empty()) g.note = "none: the answers end before it";
            break;
        }
        req.given.push_back(std::move(g));
    }
    a.input_name = tokens[answer_input];
    a.baseline_name = tokens[answer_baseline];
    a.corrected_name = tokens[answer_corrected];
    a.srs_name = tokens[answer_srs];
    a.coef_name = tokens[answer_coef];
    a.dmax_weight = real[answer_dmax_weight];
    a.slope_weight = real[answer_slope_weight];
    a.ntrials = integer[answer_ntrials];
    a.seed_skip = integer[answer_seed];
    a.ref_freq[0] = real[answer_freq1];
    a.ref_amp[0] = real[answer_amp1];
    a.ref_freq[1] = real[answer_freq2];
    a.ref_amp[1] = real[answer_amp2];
    a.max_exponent = real[answer_max_exponent];
    a.max_points = integer[answer_max_points];

    // What the run made of the answers that it does not take as given.
    req.given[answer_max_exponent].note = "read, not used: the knot draw always works with -1";
    if (a.max_points < min_points) req.given[answer_max_points].note = "raised to " + std::to_string(min_points);
    if (tokens.size() > answer_count)
        req.given[answer_key].note = std::to_string(tokens.size() - answer_count) + " further tokens not read";
    req.answers_name = name;
}

void read_answers_file(const std::string& name, report_request& req) {
    // Read the whole file, up to 1 MiB; an open or read failure names the file.
    text_in in;
    if (!in.open(name)) throw report_error(name + ": cannot open the answers file (" + std::strerror(in.error()) + ")");
    std::string text;
    for (int c = in.get(); c >= 0; c = in.get()) {
        if (text.size() == max_answers_bytes)
            throw report_error(name + ": the answers file is longer than 1 MiB; an answers file holds the few "
                                      "hundred bytes that were piped into basetrim");
        text.push_back(static_cast<char>(c));
    }
    if (in.failed()) throw report_error(name + ": cannot read the answers file (" + std::strerror(in.error()) + ")");
    parse_answers(text, name, req);
}

}  // namespace basetrim::report
