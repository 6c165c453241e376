// The output layer: every line of the console and of the files is formatted
// into an out_text first and reaches its destination through an out_stream.
// A trial formats into texts of its own, so the driver can write them out in
// trial order whatever thread computed them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace basetrim {

class out_stream;

// Text gathered for the console or for a file, not yet written. A text tied
// to a stream writes itself out there whenever it has grown large.
class out_text {
public:
    void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void put(std::string_view s) {
        buf_.append(s);
        if (sink_ && buf_.size() >= spill_size) spill();
    }
    void put(char c) { buf_.push_back(c); }
    void tie(out_stream* sink) { sink_ = sink; }
    const std::string& str() const { return buf_; }
    std::string& raw() { return buf_; }
    bool empty() const { return buf_.empty(); }
    size_t size() const { return buf_.size(); }
    void clear() { buf_.clear(); }

private:
    static constexpr size_t spill_size = 1 << 16;  // characters gathered before a tied text is written out
    void spill();

    std::string buf_;
    out_stream* sink_ = nullptr;
};

// A named output stream: an output file, or the console. A write that fails
// is remembered with its error number; the caller asks after flush or close.
class out_stream {
public:
    out_stream() = default;
    out_stream(const out_stream&) = delete;
    out_stream& operator=(const out_stream&) = delete;
    ~out_stream();

    // Opens the file `name` with the fopen mode; false when it cannot be opened.
    bool open(const std::string& name, const char* mode);
    // Opens `name` for writing so that a file already there keeps its content
    // until commit(). A regular file, or a name not yet taken, is written to
    // a new file beside it (same folder, hidden name ".<name>.XXXXXX"), made
    // as fopen "w" would make it, or with the mode of the file it replaces;
    // a symbolic link to a regular file has its target replaced, the link
    // stays. Anything else (a device, a FIFO, a dangling link) is opened
    // directly with fopen "w". False when it cannot be opened; an existing
    // file that may not be written counts as one that cannot be opened.
    bool open_replacing(const std::string& name);
    // Takes over the descriptor `fd`, open for writing; false when it cannot
    // be made a stream (the descriptor is then closed).
    bool adopt(int fd, const std::string& name);
    // Uses an already open stream (standard output), which is not closed.
    void attach(FILE* f, std::string name);

    bool is_open() const { return f_ != nullptr; }
    const std::string& name() const { return name_; }
    int error() const { return errno_; }  // errno of the first failure, 0 if none
    bool failed() const { return failed_; }

    void write(std::string_view s);
    // Writes the text and empties it.
    void drain(out_text& t) {
        write(t.str());
        t.clear();
    }
    bool flush();  // false when a write or the flush failed
    // A call made before every write (the progress line erases itself).
    void set_before_write(void (*hook)(void*), void* arg) {
        before_ = hook;
        before_arg_ = arg;
    }
    // False when a write, the flush or the close failed. A stream opened by
    // open_replacing() has its new file complete on disk, still beside the
    // old one.
    bool close();
    // For a stream opened by open_replacing(): closes it and puts the new
    // file in place of the old one. False when the stream failed or the
    // rename did; the new file is then removed. True for other streams that
    // did not fail.
    bool commit();
    // Closes the stream without reporting; a new file not committed is
    // removed, so the old one stays as it was. The destructor does the same.
    void discard();
    bool pending() const { return !temp_.empty(); }  // a new file waits for commit()

private:
    void note_failure();
    void forget_temp();

    FILE* f_ = nullptr;
    std::string name_;
    std::string temp_;    // the new file beside the old, until commit() or discard()
    std::string target_;  // the file it replaces
    int temp_slot_ = -1;  // its entry in the list the signal handler removes
    bool owned_ = false;
    void (*before_)(void*) = nullptr;
    void* before_arg_ = nullptr;
    bool failed_ = false;
    int errno_ = 0;
};

// From now on SIGINT, SIGTERM and SIGHUP first remove the new files of
// streams not yet committed, then end the program as they would have; a
// signal that is ignored stays ignored. (SIGKILL cannot be caught: it leaves
// a hidden new file beside the old one, never a damaged old one.)
void remove_new_files_on_signals();

// What a fatal condition concerns.
enum class stop_concern : int32_t {
    answer,       // an answer of the dialogue
    input_file,   // the record's file: open, read, form of its lines
    record,       // the samples give no usable time base
    reference,    // the reference coordinates and the grid
    knots,        // the knots of a trial
    residual,     // a trial's residual
    spectrum,     // a spectrum computation
    trial_file,   // temp_file.out
    ranking,      // the ranking of the trials
    result_file,  // an output file
    resources,    // memory, threads or another resource of the machine
};

// A fatal condition. Its console text is already gathered: a " Stop:" line
// with `message`, or the program's own diagnostic lines, of which `message`
// says in words what was wrong. The driver catches it, writes out what has
// been gathered and ends with `status`.
struct run_stop {
    int status = 1;
    stop_concern concern = stop_concern::answer;
    std::string message;  // in words, without the console's layout
    bool own_lines = false;  // the console shows diagnostic lines, not `message`
};

// Prints "\n Stop: <message> \n" and ends the run with exit status 1.
[[noreturn]] void stop_run(out_text& con, stop_concern concern, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Ends the run with exit status 1 after diagnostic lines the caller printed
// itself; `message` says in words what was wrong.
[[noreturn]] void fatal_stop(stop_concern concern, std::string message);

// The error text of errno `err`, for messages.
std::string error_text(int err);

}  // namespace basetrim
