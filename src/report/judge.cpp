/*
 * Builds the report's judgement of a run and writes it out in two forms. judge_run chooses a
 * spectrum grid: the run's plan, or a plan of its own with a flat reference line when the run's
 * reference fails. It gathers the candidates (the run's own baseline, the usual fixes and, through
 * add_searches, the independent searches) and hands them to assess::assess, which judges them and
 * picks one. corrected_text and summary_json then read only the stored judgement: the first
 * subtracts one candidate's baseline from the record, the second writes the checks of the record
 * and of every candidate as JSON.
 */
#include "report/judge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "assess/error.h"
#include "assess/record.h"
#include "core/format.h"
#include "core/output.h"
#include "input/channels.h"
#include "report/page.h"
#include "report/request.h"
#include "search/ensemble.h"
#include "spectrum/engine.h"

namespace basetrim::report {

namespace {


// "recommended" resolves through the assessment's recommended index; any other name takes the
// first candidate with exactly that name. An unknown name throws and lists every known one, for
// example "recommended, run, search_1".
const assess::judged& find_candidate(const judgement& j, const std::string& name) {
    const assess::assessment& as = j.as;
    if (name == "recommended") return as.candidates[as.recommended];
    for (const assess::judged& c : as.candidates)
        if (c.name == name) return c;
    std::string known = "recommended";
    for (const assess::judged& c : as.candidates) known += ", " + c.name;
    throw report_error("no candidate is named \"" + name + "\"; the candidates are " + known);
}

// Appends only the members, not the braces of the object, so the caller opens and closes it and
// adds the commas. Only the two velocities are multiplied by vscale, so with --unit g they come
// out in m/s; check values and limits are written as the checks hold them.
void checks_json(std::string& out, const assess::judged& c, double vscale) {
    out += "\"checks\":[";
    for (size_t k = 0; k < c.checks.size(); ++k) {
        const assess::check& ch = c.checks[k];
        if (k) out += ",";
        out += "{\"name\":" + json_string(assess::check_id(ch.name)) + ",\"title\":" + json_string(ch.name) +
               ",\"value\":" + json_number(ch.value) + ",\"limit\":" + json_number(ch.limit) +
               ",\"unit\":" + json_string(ch.unit) + ",\"verdict\":" + json_string(assess::verdict_name(ch.result)) +
               "}";
    }
    out += "],\"velocity_at_event\":" + json_number(c.v_event * vscale) +
           ",\"velocity_at_end\":" + json_number(c.v_end * vscale) + ",\"fails\":" + std::to_string(c.fails) +
           ",\"warns\":" + std::to_string(c.warns);
}

// A searched baseline is fixed by its knots' times and values.
unsigned search_freedom(size_t knots) { return static_cast<unsigned>(2 * knots); }

// The independent searches: the run's search under arbitrary integers far
// from the run's own and from each other, and the median of their
// baselines. They need the run's answers and its reference line.
void add_searches(judgement& j, const report_request& req, const time_history& th, const spectrum_plan* plan,
                  std::vector<assess::candidate>& cands) {
    // An ensemble of 0 skips the searches and leaves ensemble_note empty; each later early return
    // instead says in the note why no search ran.
    if (req.ensemble <= 0) return;
    if (req.answers_name.empty()) {
        j.ensemble_note = "No independent searches: they need the run's answers (give --answers).";
        return;
    }
    // judge_run passes null here whenever the checks use their own flat reference line, so the
    // searches only ever search against the run's own reference line.
    if (!plan) {
        j.ensemble_note = "No independent searches: the run's reference coordinates give no spectrum to search with.";
        return;
    }
    const answers& ans = req.ans;
    // An invalid_argument from ensemble_seeds becomes a note rather than a failure, so the report
    // is still written without searches.
    try {
        j.seeds = ensemble_seeds(ans.seed_skip, req.ensemble, ans.ntrials, ans.max_points);
    } catch (const std::invalid_argument& e) {
        j.ensemble_note = std::string("No independent searches: ") + e.what() + ".";
        return;
    }
    const std::vector<ensemble_member> members = run_ensemble(search_task{th, ans, *plan}, j.seeds);
    std::vector<size_t> found;  // indices into cands
    std::string stopped;
    // A failed member is skipped, and its integer and message go into the note. Names follow the
    // position in members, so a failure leaves a gap: with three members and the second failing,
    // the candidates are search_1 and search_3.
    for (size_t k = 0; k < members.size(); ++k) {
        const ensemble_member& m = members[k];
        if (!m.ok) {
            stopped += (stopped.empty() ? "" : "; ") + std::string("integer ") + std::to_string(m.seed) + ": " +
                       m.message;
            continue;
        }
        cands.push_back({"search_" + std::to_string(k + 1),
                         "the run's search with the arbitrary integer " + std::to_string(m.seed), m.baseline, true,
                         search_freedom(m.knot_t.size()), {}});
        found.push_back(cands.size() - 1);
    }
    // The median needs at least two successful searches and takes the largest freedom among them.
    // The pointers into cands are used up before the next push_back, which may reallocate cands.
    if (found.size() >= 2) {
        std::vector<const std::vector<double>*> baselines;
        unsigned freedom = 0;
        for (size_t k : found) {
            baselines.push_back(&cands[k].baseline);
            freedom = std::max(freedom, cands[k].freedom);
        }
        std::vector<double> median = assess::median_baseline(baselines);
        cands.push_back({"search_median", "the median of the independent searches' baselines, sample by sample",
                         std::move(median), true, freedom, {}});
    }
    // The count names only the searches that succeeded; the failed ones follow after "Stopped:".
    j.ensemble_note = std::to_string(found.size()) + " independent searches with " + std::to_string(ans.ntrials) +
                      " trials each, arbitrary integers far apart so that no two share a trial (neighbouring "
                      "integers only discard one draw more, and their trials soon coincide).";
    if (!stopped.empty()) j.ensemble_note += " Stopped: " + stopped + ".";
}

}  // namespace

judgement judge_run(const report_request& req, const time_history& th, const std::vector<double>& time,
                    const std::vector<double>& baseline, size_t knot_count, const spectrum_plan* plan) {
    judgement j;
    j.unit = req.unit;
    // Only "g" scales the velocities, by standard_gravity; "m/s2" keeps 1. Any given unit makes
    // the shown velocities m/s.
    j.velocity_scale = req.unit == "g" ? standard_gravity : 1.0;
    j.velocity_unit = req.unit.empty() ? "record unit × s" : "m/s";
    assess::assess_options opt = req.judge;
    // --expected-dv is given in the shown velocity unit, so it is divided back into record units
    // times seconds before the checks compare it. An unset, non-finite value is left as it is.
    if (std::isfinite(opt.expected_dv)) opt.expected_dv /= j.velocity_scale;

    // The grid: the run's, or the record's with a neutral reference line
    // when the run's reference coordinates give no spectrum (no grid, or a
    // reference line the spectrum cannot be measured against).
    const auto reference_fails = [&](const spectrum_plan& p) {
        // Computes the spectrum of the uncorrected record against p. Only a reference value not
        // above 0, or a positive spectrum not above 0 at a j past nspec, counts as a failed
        // reference; any other stop keeps the run's plan.
        auto work = std::make_unique<spectrum_work>();
        const spectrum_result r = compute_spectrum(*work, p, th.amp_in);
        return r.stop.fault == spectrum_fault::reference_not_positive ||
               (r.stop.fault == spectrum_fault::positive_not_positive && r.stop.j > p.nspec);
    };
    std::unique_ptr<spectrum_plan> own;
    // The fallback plan uses default answers with both reference points at amplitude 1, at
    // grid_start and at twice grid_start, which makes the line flat. The planning text goes to a
    // sink that is thrown away. A non-null own later marks ave_slope as meaningless.
    if (!plan || reference_fails(*plan)) {
        own = std::make_unique<spectrum_plan>();
        answers neutral;
        neutral.ref_freq[0] = grid_start;
        neutral.ref_freq[1] = 2 * grid_start;
        neutral.ref_amp[0] = neutral.ref_amp[1] = 1;
        out_text sink;
        try {
            plan_spectrum(*own, neutral, th, sink);
        } catch (const run_stop& stop) {
            throw report_error(req.ans.input_name + ": the checks need a spectrum grid: " + stop.message);
        }
        // plan now points into own, which lives until the return; j.fn copies the grid, so the
        // judgement does not depend on either.
        plan = own.get();
        j.grid_note = "The run's reference coordinates give no spectrum; the checks use the record's grid without "
                      "a reference line, so ave_slope is not available for the candidates.";
    }

    try {
        const std::span<const double> t = time, a = th.amp_in;
        // The record is checked before the event windows are found. Any assess_error from here to
        // the assessment becomes one report_error naming the input.
        assess::check_record(t, a);
        const assess::event_windows w = assess::windows_for(t, a, opt);
        std::vector<assess::candidate> cands;
        // The run's baseline goes in first, before the usual fixes, so it is candidate "run". Its
        // freedom is 2 per knot, as for a searched baseline.
        cands.push_back({"run", "the run's own baseline (output file 1)", baseline, false, search_freedom(knot_count), {}});
        // usual_fixes gets the run's knot count, but never fewer than 2.
        for (assess::candidate& c : assess::usual_fixes(t, a, w, static_cast<unsigned>(std::max<size_t>(knot_count, 2))))
            cands.push_back(std::move(c));
        // With its own grid the checks pass null, so add_searches records why no search ran.
        add_searches(j, req, th, own ? nullptr : plan, cands);
        j.as = assess::assess(*plan, t, a, w, opt, std::move(cands));
        // Copies nspec + 1 frequencies, for grid indices 0 to nspec.
        j.fn.assign(plan->fn, plan->fn + plan->nspec + 1);
        // Against the flat fallback line, the departure says nothing, so ave_slope is set to NaN
        // for the record and for every candidate.
        if (own) {
            j.as.record.ave_slope = std::numeric_limits<double>::quiet_NaN();
            for (assess::judged& c : j.as.candidates) c.ave_slope = std::numeric_limits<double>::quiet_NaN();
        }
    } catch (const assess::assess_error& e) {
        throw report_error(req.ans.input_name + ": the checks cannot judge this record: " + e.what());
    }
    return j;
}

// Each line holds the time and the amplitude minus the candidate's baseline at that sample, each
// as width 14 with 7 decimals in e-notation. This reads th.n baseline values.
std::string corrected_text(const judgement& j, const time_history& th, const std::string& name) {
    const assess::judged& c = find_candidate(j, name);
    out_text out;
    for (int32_t i = 0; i < th.n; ++i) {
        put_e(out, th.xa[i], 14, 7);
        out.put(" \t ");
        put_e(out, th.amp_in[i] - c.baseline[i], 14, 7);
        out.put(" \n");
    }
    return out.str();
}

// One object with the record and unit, the event windows, the low band, the record's checks
// ("before"), every candidate in assessment order, the recommended name and the reasons.
// Velocities are scaled inside checks_json; dmax, ave_slope and low_band_dmax are written as
// computed.
std::string summary_json(const judgement& j, const time_history& th, const std::string& record_name) {
    const assess::assessment& as = j.as;
    const double vs = j.velocity_scale;
    std::string out = "{\n\"record\":{\"name\":" + json_string(record_name) + ",\"samples\":" + std::to_string(th.n) +
                      ",\"unit\":" + json_string(j.unit) + ",\"velocity_unit\":" + json_string(j.velocity_unit) + "},\n";
    out += "\"event_time\":" + json_number(as.windows.event_time) + ",\"event_how\":" + json_string(as.windows.how) +
           ",\"shock_end_time\":" + json_number(as.windows.shock_end_time) +
           ",\"tail_start_time\":" + json_number(as.windows.tail_start_time) + ",\n";
    out += "\"low_band\":{\"f1\":" + json_number(as.low.f1) + ",\"f2\":" + json_number(as.low.f2) +
           ",\"how\":" + json_string(as.band_how) + "},\n";
    out += "\"before\":{";
    checks_json(out, as.record, vs);
    out += ",\"dmax\":" + json_number(as.record.dmax) + ",\"ave_slope\":" + json_number(as.record.ave_slope) +
           ",\"low_band_dmax\":" + json_number(as.record.low_dmax) + "},\n\"candidates\":[\n";
    for (size_t k = 0; k < as.candidates.size(); ++k) {
        const assess::judged& c = as.candidates[k];
        out += std::string(k ? ",\n" : "") + "{\"name\":" + json_string(c.name) + ",\"what\":" + json_string(c.what) +
               ",\"dmax\":" + json_number(c.dmax) + ",\"ave_slope\":" + json_number(c.ave_slope) +
               ",\"low_band_dmax\":" + json_number(c.low_dmax) + ",";
        checks_json(out, c, vs);
        out += "}";
    }
    out += "\n],\n\"recommended\":" + json_string(as.candidates[as.recommended].name) + ",\n\"reasons\":[";
    for (size_t k = 0; k < as.reasons.size(); ++k) out += std::string(k ? "," : "") + json_string(as.reasons[k]);
    out += "]\n}\n";
    return out;
}

}  // namespace basetrim::report
