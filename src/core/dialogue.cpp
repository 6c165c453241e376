#include "core/dialogue.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <stdexcept>

namespace basetrim {

namespace {

constexpr size_t token_cap = 1 << 16;  // characters of a token kept; a longer one is refused

// The terminal's settings from before the final key, for the one place that
// can reach nothing else: a signal handler. Set only while the key is awaited.
termios saved_terminal;
volatile sig_atomic_t terminal_is_raw = 0;

// A signal while the terminal is raw: its settings back, then the signal's
// own action (the process ends as it would have).
void restore_terminal_and_raise(int sig) {
    if (terminal_is_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_is_raw = 0;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int terminal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

void dialogue::attach_std() {
    in.attach(STDIN_FILENO, "standard input");
    out.attach(stdout, "standard output");
    con.tie(&out);
}

void dialogue::flush() {
    out.drain(con);
    out.flush();
}

std::string dialogue::token(answer_id id) {
    // The dialogue follows the table: an answer asked out of turn is a
    // fault of the program, not of the user.
    if (id != next_) throw std::logic_error(std::string("answer asked out of order: ") + prompts[id].label);
    ++next_;
    const char* prompt = prompts[id].label;
    con.put(prompts[id].printed);
    flush();
    int c;
    while ((c = in.peek()) != -1 && is_space(c)) in.get();
    std::string tok;
    size_t len = 0;
    while ((c = in.peek()) != -1 && !is_space(c)) {
        in.get();
        if (len < token_cap) tok.push_back(static_cast<char>(c));
        ++len;
    }
    if (in.failed())
        stop_run(con, stop_concern::answer, "cannot read standard input (%s) for the answer to \"%s\"",
                 error_text(in.error()).c_str(), prompt);
    if (len == 0) stop_run(con, stop_concern::answer, "standard input ended before the answer to \"%s\"", prompt);
    if (len > token_cap) stop_run(con, stop_concern::answer, "the answer to \"%s\" is %zu characters long", prompt, len);
    return tok;
}

bool convert_real(const std::string& tok, double& value) {
    if (tok.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(tok.c_str(), &end);
    if (end != tok.c_str() + tok.size()) return false;
    value = v;
    return true;
}

bool convert_int(const std::string& tok, int64_t& value) {
    if (tok.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(tok.c_str(), &end, 10);
    if (end != tok.c_str() + tok.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

double dialogue::ask_real(answer_id id) {
    std::string tok = token(id);
    const char* prompt = prompts[id].label;
    double v;
    if (!convert_real(tok, v))
        stop_run(con, stop_concern::answer, "the answer '%s' to \"%s\" is not a number; a real number was expected",
                 tok.c_str(), prompt);
    // nan, inf and numbers beyond the range of a double would make every
    // score or the reference line nan or infinite.
    if (!std::isfinite(v))
        stop_run(con, stop_concern::answer,
                 "the answer '%s' to \"%s\" is not a finite number; a real number within +-1.8e308 was expected",
                 tok.c_str(), prompt);
    return v;
}

int32_t dialogue::ask_int(answer_id id) {
    std::string tok = token(id);
    const char* prompt = prompts[id].label;
    int64_t v;
    if (!convert_int(tok, v))
        stop_run(con, stop_concern::answer, "the answer '%s' to \"%s\" is not a whole number; an integer was expected",
                 tok.c_str(), prompt);
    if (v < INT32_MIN || v > INT32_MAX)
        stop_run(con, stop_concern::answer, "the answer %s to \"%s\" is out of range; it must lie between %ld and %ld",
                 tok.c_str(), prompt, static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX));
    return static_cast<int32_t>(v);
}

std::string dialogue::ask_name(answer_id id) {
    std::string tok = token(id);
    const char* prompt = prompts[id].label;
    if (tok.size() >= static_cast<size_t>(name_capacity))
        stop_run(con, stop_concern::answer, "the file name given for \"%s\" has %zu characters; a name may have at most %d",
                 prompt, tok.size(), name_capacity - 1);
    return tok;
}

int dialogue::read_key() {
    flush();
    if (isatty(STDIN_FILENO)) {
        termios saved;
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            // The settings come back on every way out: after the key, and
            // on a signal that ends the process while it waits.
            saved_terminal = saved;
            struct sigaction restore {}, before[std::size(terminal_signals)];
            restore.sa_handler = restore_terminal_and_raise;
            sigemptyset(&restore.sa_mask);
            for (size_t k = 0; k < std::size(terminal_signals); ++k)
                sigaction(terminal_signals[k], &restore, &before[k]);
            termios raw = saved;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            terminal_is_raw = 1;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            unsigned char key = 0;
            ssize_t got;
            do {
                got = ::read(STDIN_FILENO, &key, 1);
            } while (got < 0 && errno == EINTR);
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            terminal_is_raw = 0;
            for (size_t k = 0; k < std::size(terminal_signals); ++k)
                sigaction(terminal_signals[k], &before[k], nullptr);
            return got == 1 ? key : 0;
        }
    }
    int c;
    while ((c = in.get()) != -1)
        if (!is_space(c)) return c;
    return 0;
}

}  // namespace basetrim
