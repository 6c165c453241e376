/*
 * Starts child programs directly with posix_spawn and tracks their pids, so a stop can signal them
 * all at once. The pid set and the stopping flag share one mutex. run_child registers a pid only
 * if no stop has begun, and stop_children sets the flag and signals every registered pid, so each
 * child is either signalled or never started. find_program resolves a program to an absolute
 * executable path: first from an environment variable, then beside the running executable through
 * /proc/self/exe, then along PATH.
 */
#include "batch/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "batch/error.h"

extern char** environ;

namespace basetrim::batch {

namespace {

std::mutex children_mutex;
std::set<pid_t> running;
bool stopping = false;

// Only a regular file this process may execute counts.
bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to a fixed list of folders.
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH entry, as in "a::b" or after a trailing colon, means the current folder.
        if (dir.empty()) dir.push_back('.');
        std::string candidate = dir;
        candidate += '/';
        candidate += name;
        if (executable(candidate)) return std::filesystem::absolute(candidate).lexically_normal().string();
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

}  // namespace

std::string find_program(const std::string& name, const char* env) {
    const char* given = std::getenv(env);
    if (given && *given) {
        const std::string g = given;
        // A value with a slash is a path taken from the current folder; a bare name is searched
        // for on PATH.
        const std::string found =
            g.find('/') == std::string::npos ? on_path(g) : std::filesystem::absolute(g).lexically_normal().string();
        if (found.empty() || !executable(found))
            throw batch_error(std::string(env) + "=" + g + ": not an executable program");
        return found;
    }
    std::error_code ec;
    // If the /proc link cannot be read, the search goes straight to PATH.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string beside = (self.parent_path() / name).string();
        if (executable(beside)) return beside;
    }
    const std::string found = on_path(name);
    if (found.empty())
        throw batch_error(name + " is neither beside basetrim-batch nor on PATH; set " + env + " to its path");
    return found;
}

child_result run_child(const child_command& command) {
    child_result r;
    std::vector<std::string> env_strings;
    // Any inherited OMP_NUM_THREADS is dropped and replaced by 1, so each child's OpenMP work uses
    // one thread while several children run side by side.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0) env_strings.push_back(*e);
    env_strings.push_back("OMP_NUM_THREADS=1");
    std::vector<char*> envp;
    // envp and argv point into these strings, which must stay alive until posix_spawn returns.
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings{command.program};
    arg_strings.insert(arg_strings.end(), command.args.begin(), command.args.end());
    std::vector<char*> argv;
    for (std::string& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&attr);
    // File actions run in the order added, so the child enters cwd first and relative in, out and
    // err paths are opened inside it.
    posix_spawn_file_actions_addchdir_np(&fa, command.cwd.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, command.in.c_str(), O_RDONLY, 0);
    // Output files are emptied on every run; mode 0666 is reduced by the umask.
    posix_spawn_file_actions_addopen(&fa, 1, command.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    posix_spawn_file_actions_addopen(&fa, 2, command.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The child starts with no signal blocked and the usual dispositions,
    // whatever the batch's threads block or ignore.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = 0;
    {
        std::lock_guard<std::mutex> lock(children_mutex);
        // Spawning under the lock leaves no gap for a stop between the check of stopping and the
        // registration of the pid.
        if (stopping) {
            rc = -1;
        } else {
            rc = posix_spawn(&pid, command.program.c_str(), &fa, &attr, argv.data(), envp.data());
            if (rc == 0) running.insert(pid);
        }
    }
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // rc -1 marks a start refused after a stop; a positive rc is the error number from
        // posix_spawn.
        r.error = rc < 0 ? "interrupted" : command.program + ": cannot start (" + std::strerror(rc) + ")";
        return r;
    }
    r.started = true;
    // Wait without reaping, forget the pid, then reap: stop_children never
    // signals a pid that may have been handed to another process.
    siginfo_t info{};
    // Only EINTR repeats the wait; any other error leaves the loop, and the reaping below still
    // runs.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> lock(children_mutex);
        running.erase(pid);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    // A child ended by a signal keeps status -1.
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    return r;
}

void stop_children() {
    std::lock_guard<std::mutex> lock(children_mutex);
    // stopping stays set for the rest of the process; each later run_child returns "interrupted"
    // without spawning.
    stopping = true;
    for (pid_t pid : running) ::kill(pid, SIGTERM);
}

bool children_stopped() {
    std::lock_guard<std::mutex> lock(children_mutex);
    return stopping;
}

}  // namespace basetrim::batch
