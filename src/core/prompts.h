// The dialogue's answers in the order they are asked: what is printed
// before each, the name it goes by in messages, its conversion and its
// meaning. The console dialogue, the report's answers-file reader and the
// tests all take the order from here.
#pragma once

#include <cstdint>

namespace basetrim {

// The answers, in the order they are asked.
enum answer_id : int32_t {
    answer_input,
    answer_baseline,
    answer_corrected,
    answer_srs,
    answer_coef,
    answer_dmax_weight,
    answer_slope_weight,
    answer_ntrials,
    answer_seed,
    answer_freq1,
    answer_amp1,
    answer_freq2,
    answer_amp2,
    answer_max_exponent,
    answer_max_points,
    answer_key,
    answer_count
};

// How an answer is read.
enum class answer_form : int32_t {
    name,     // a word, at most 259 characters
    real,     // "%lf"
    integer,  // "%ld", within 32 bits
    key,      // one character: the final key
};

struct prompt {
    answer_id id;
    const char* printed;  // printed before the answer is read ("" when it shares the prompt before it)
    const char* label;    // the prompt's name in messages
    answer_form form;
    const char* meaning;  // what the answer is, in words
};

inline constexpr prompt prompts[answer_count] = {
    {answer_input, "\n\n Enter input filename\n", "Enter input filename", answer_form::name, "input file"},
    {answer_baseline, "\n Enter output filename 1\n", "Enter output filename 1", answer_form::name,
     "output file 1 (baseline)"},
    {answer_corrected, "\n Enter output filename 2\n", "Enter output filename 2", answer_form::name,
     "output file 2 (corrected record)"},
    {answer_srs, "\n Enter SRS output filename 3\n", "Enter SRS output filename 3", answer_form::name,
     "SRS output file 3"},
    {answer_coef, "\n Enter coefficient filename \n", "Enter coefficient filename", answer_form::name,
     "coefficient file"},
    {answer_dmax_weight, "\n\n Enter dmax weight \n", "Enter dmax weight", answer_form::real, "dmax weight"},
    {answer_slope_weight, "\n\n Enter slope weight \n", "Enter slope weight", answer_form::real, "slope weight"},
    {answer_ntrials, "\n\n Enter the number of trials \n", "Enter the number of trials", answer_form::integer,
     "number of trials"},
    {answer_seed, "\n\n Enter arbitrary integer. \n", "Enter arbitrary integer.", answer_form::integer,
     "arbitrary integer"},
    {answer_freq1, "\n Enter first coordinate \n", "Enter first coordinate", answer_form::real,
     "first coordinate, frequency (Hz)"},
    {answer_amp1, "", "Enter first coordinate", answer_form::real, "first coordinate, amplitude"},
    {answer_freq2, "\n Enter second coordinate \n", "Enter second coordinate", answer_form::real,
     "second coordinate, frequency (Hz)"},
    {answer_amp2, "", "Enter second coordinate", answer_form::real, "second coordinate, amplitude"},
    {answer_max_exponent, "\n Enter the maximum exponent\n", "Enter the maximum exponent", answer_form::real,
     "maximum exponent"},
    {answer_max_points, "\n Enter the maximum number of points for curve-fit\n",
     "Enter the maximum number of points for curve-fit", answer_form::integer, "maximum number of points"},
    {answer_key, "", "final key", answer_form::key, "final key"},
};

// The table is in the order of its ids.
static_assert([] {
    for (int32_t i = 0; i < answer_count; ++i)
        if (prompts[i].id != i) return false;
    return true;
}());

}  // namespace basetrim
