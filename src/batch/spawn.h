// Running basetrim and basetrim-report: no shell, a working folder and
// standard streams of their own, one thread each, and stopped all at once
// when the batch is interrupted.
#pragma once

#include <string>
#include <vector>

namespace basetrim::batch {

struct child_result {
    bool started = false;  // false: the program could not be started; `error` says why
    int status = -1;       // exit status when it exited
    int signal = 0;        // the signal that ended it, 0 when it exited
    std::string error;
};

struct child_command {
    std::string program;          // absolute path
    std::vector<std::string> args;  // after the program's name
    std::string cwd;
    std::string in, out, err;     // files for standard input, output and error
};

// Starts the program with OMP_NUM_THREADS=1 and waits for it. Returns
// started = false without starting it once stop_children() has been called.
child_result run_child(const child_command& command);

// Stops every running child with SIGTERM and every later run_child. Safe to
// call from any thread (not from a signal handler).
void stop_children();
bool children_stopped();

// The program `name` beside this executable, else on PATH; `env`, when
// set in the environment, names it instead (a name without '/' is looked
// up on PATH). Returns an absolute path, or throws batch_error.
std::string find_program(const std::string& name, const char* env);

}  // namespace basetrim::batch
