// The files of a run and the file dialogue that opens them.
#pragma once

#include "core/answers.h"
#include "core/dialogue.h"
#include "core/text_in.h"
#include "selection/selection.h"

namespace basetrim {

struct run_files {
    text_in input_file;    // the time history
    result_files results;  // output files 1 to 3 and the knot list
    trial_file trials;     // temp_file.out
};

// Asks the names of the input file and the four result files and opens them
// with the trial file, reporting on three of them. A name of 260 characters
// or more stops the run before anything is opened under it. So does a name
// that is the file of an earlier answer or the trial file (an existing file
// reached by another name or a link counts as the same file): the stop
// follows that answer, before its file is opened. The result files are
// opened with out_stream::open_replacing, so earlier results stay as they
// are until the run commits the new ones. A file that does not open stops
// the run after the report lines (after the coefficient prompt's answer for
// the coefficient file).
void open_files(run_files& f, answers& ans, dialogue& d);

}  // namespace basetrim
