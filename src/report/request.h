// What a report is made of: the files of one run of basetrim, the answers
// it was given, and where the page goes.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "assess/assessment.h"
#include "core/answers.h"

namespace basetrim::report {

// A file or an option that cannot be used. The message names the file or
// the option and says what is wrong; the program prints it and exits 1.
struct report_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One answer of the dialogue as it stood in the answers file.
struct given_answer {
    std::string prompt;  // what was asked, in words
    std::string text;    // the answer as typed
    std::string note;    // how the run used it, when that differs
};

struct report_request {
    answers ans;                       // file names and reference coordinates; all of it with an answers file
    std::string answers_name;          // the answers file, "" when options named the files
    std::vector<given_answer> given;   // the whole dialogue, in prompt order, from the answers file
    std::string output_name = "report.html";

    // Judging the answer.
    assess::assess_options judge;      // event, expected velocity change (m/s when the unit is known), low band
    int ensemble = 8;                  // independent searches beside the run, 0 for none
    std::string unit;                  // the record's unit: "g", "m/s2", or "" when not given
    std::string json_name;             // --json: the summary, "" for none
    std::string export_candidate;      // --export: the candidate's name ("recommended" for that one), "" for none
    std::string export_name;           //           and the file it goes to
};

}  // namespace basetrim::report
