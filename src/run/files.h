// The files of a run and the file dialogue that opens them.
#pragma once

#include "core/answers.h"
#include "core/dialogue.h"
#include "core/text_in.h"
#include "selection/selection.h"

namespace basetrim {

// A descriptor kept open for the whole run.
struct held_descriptor {
    int fd = -1;
    held_descriptor() = default;
    held_descriptor(const held_descriptor&) = delete;
    held_descriptor& operator=(const held_descriptor&) = delete;
    ~held_descriptor();
};

struct run_files {
    text_in input_file;    // the time history
    result_files results;  // output files 1 to 3 and the knot list
    trial_file trials;     // temp_file.out
    held_descriptor trial_lock;  // holds the lock on temp_file.out while the trial file is closed and reopened
};

// Asks the names of the input file and the four result files and opens them
// with the trial file, reporting on three of them. A name of 260 characters
// or more stops the run before anything is opened under it. So does a name
// that is the file of an earlier answer or the trial file (an existing file
// reached by another name or a link counts as the same file): the stop
// follows that answer, before its file is opened. The result files are
// opened with out_stream::open_replacing, so earlier results stay as they
// are until the run commits the new ones. The trial file is locked before it
// is emptied, so a second run in the same folder leaves it alone. A file
// that does not open, or a trial file locked by another run, stops the run
// after the report lines (after the coefficient prompt's answer for the
// coefficient file).
void open_files(run_files& f, answers& ans, dialogue& d);

}  // namespace basetrim
