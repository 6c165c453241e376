/*
 * Gives the tests whole runs of the program in folders of their own. temp_dir makes a fresh folder
 * with mkdtemp and removes it, with everything in it, on destruction. run_program forks and
 * redirects the child's standard streams to files inside that folder, then execs the program and
 * reads the files back once it ends. mask_transcript blanks the lines that change from run to run,
 * so transcripts can be compared as text. run_answers::text turns named answers into
 * standard-input lines in the order of the program's prompt table.
 */
#include "support/harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/prompts.h"

namespace basetrim_test {

std::string shared_dir() {
    // The shared folder counts as present only when it holds a data subfolder.
    std::string dir = BASETRIM_SHARED_DIR;
    return std::filesystem::is_directory(dir + "/data") ? dir : "";
}

temp_dir::temp_dir(const std::string& tag) {
    // mkdtemp replaces the trailing six X's in place, so it needs a writable, null-terminated copy
    // of the template.
    std::string base = std::filesystem::temp_directory_path().string() + "/basetrim_" + tag + "_XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

temp_dir::~temp_dir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
    // A missing or unreadable file gives an empty string, which tests use to check that a file was
    // never written.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

run_result run_program(const std::string& dir, const std::string& answers, const std::vector<std::string>& env,
                       const std::string& exe, const std::vector<std::string>& args) {
    std::string program = exe.empty() ? std::string(BASETRIM_EXE) : exe;
    // argv[0] is the program path, and the list ends with nullptr as execv requires. The pointers
    // stay valid because program and args outlive execv.
    std::vector<char*> argv{program.data()};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::string in_path = dir + "/.answers", out_path = dir + "/.stdout", err_path = dir + "/.stderr";
    write_file(in_path, answers);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child leaves with _exit(127) on any setup failure, so it never runs the parent's
        // exit handlers or flushes streams copied by fork.
        if (chdir(dir.c_str()) != 0) _exit(127);
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        // dup2 onto descriptors 0, 1 and 2 makes the files the child's standard streams, which
        // execv keeps.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    // waitpid is retried until it succeeds, for example after a signal interrupts it.
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    run_result r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    std::filesystem::remove(in_path);
    std::filesystem::remove(out_path);
    std::filesystem::remove(err_path);
    return r;
}

// The first pass writes into a 512-byte stack buffer. vsnprintf returns the full length needed, so
// a 600-character result gets a 601-byte buffer for the terminator and is then trimmed to 600. A
// negative length yields "".
std::string format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    char small[512];
    va_list again;
    // The copy is taken before the first vsnprintf consumes ap, because the second pass needs the
    // arguments again.
    va_copy(again, ap);
    int len = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    std::string s;
    if (len >= 0 && static_cast<size_t>(len) < sizeof small) {
        s.assign(small, static_cast<size_t>(len));
    } else if (len >= 0) {
        s.resize(static_cast<size_t>(len) + 1);
        std::vsnprintf(s.data(), s.size(), fmt, again);
        s.resize(static_cast<size_t>(len));
    }
    va_end(again);
    return s;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\n\nb" gives "a", "" and "b". A final newline adds no empty line, and empty text gives no
    // lines.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

namespace {

// An empty range counts as not all digits, so a line with nothing between its spaces stays
// unmasked.
bool all_digits(const std::string& s, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t k = from; k < to; ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    return true;
}

// " 100  7 sec" becomes " 100  N sec".
std::string mask_progress(const std::string& line) {
    const std::string tail = " sec";
    // For " 100  7 sec", the gap is found at 4 and "100" is all digits. The seconds run from 6 to
    // 7 and hold "7", so the line becomes " 100  N sec". A leading minus on the seconds is
    // allowed.
    if (line.size() < 8 || line[0] != ' ' || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return line;
    size_t gap = line.find("  ", 1);
    if (gap == std::string::npos || !all_digits(line, 1, gap)) return line;
    size_t from = gap + 2, to = line.size() - tail.size();
    if (from < to && line[from] == '-') ++from;
    if (!all_digits(line, from, to)) return line;
    return line.substr(0, gap + 2) + "N sec";
}

}  // namespace

std::string mask_transcript(const std::string& out) {
    std::vector<std::string> lines = split_lines(out);
    std::string masked;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        if (k == 3 || k == 4) line = "(banner line)";
        if (k > 0 && lines[k - 1] == " Current time and date: ") line = "(time of day)";
        line = mask_progress(line);
        masked += line;
        // Line ends removed by split_lines are put back, with a last one only when the input ended
        // in one, so an unmasked transcript comes back unchanged.
        if (k + 1 < lines.size() || (!out.empty() && out.back() == '\n')) masked += '\n';
    }
    return masked;
}

std::string run_answers::text() const {
    // The program's prompt table gives the order; a coordinate's two numbers
    // stand on the line of its frequency.
    using namespace basetrim;
    // The table is indexed by prompt id. Ids with no answer stay null and are skipped below.
    const std::string* by_id[answer_count] = {};
    by_id[answer_input] = &input;
    by_id[answer_baseline] = &base;
    by_id[answer_corrected] = &corr;
    by_id[answer_srs] = &srs;
    by_id[answer_coef] = &coef;
    by_id[answer_dmax_weight] = &dmax_weight;
    by_id[answer_slope_weight] = &slope_weight;
    by_id[answer_ntrials] = &ntrials;
    by_id[answer_seed] = &seed;
    by_id[answer_freq1] = &coord1;
    by_id[answer_freq2] = &coord2;
    by_id[answer_max_exponent] = &max_exponent;
    by_id[answer_max_points] = &max_points;
    by_id[answer_key] = &key;
    std::string t;
    // Walking the prompt table itself keeps the answers in step with the program's prompt order.
    for (const prompt& p : prompts)
        if (by_id[p.id]) t += *by_id[p.id] + "\n";
    return t;
}

}  // namespace basetrim_test
