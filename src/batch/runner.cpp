/*
 * Runs a planned batch: gathers the jobs of every record, makes OUT, clears stale folders, then
 * lets a pool of worker threads take jobs through an atomic counter and run each with run_channel.
 * A watcher thread receives the stop signals with sigwait and calls stop_children. The workers and
 * the main wait loop check children_stopped, so no new job starts after a stop. The console class
 * puts result lines on stdout and a progress line on stderr under one mutex, and the main thread
 * redraws it about once a second. After the pool joins, the watcher is released, then the index
 * and the totals follow.
 */
#include "batch/runner.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "batch/error.h"
#include "batch/index.h"
#include "batch/spawn.h"

namespace basetrim::batch {

namespace fs = std::filesystem;

namespace {

// Rounds to whole seconds and shows the two largest units: 3725.4 s gives 3725, shown as "1 h 02
// min", and 59.6 s gives 60, shown as "1 min 00 s".
std::string duration_text(double s) {
    const long t = static_cast<long>(s + 0.5);
    char buf[48];
    if (t >= 3600)
        std::snprintf(buf, sizeof buf, "%ld h %02ld min", t / 3600, (t / 60) % 60);
    else if (t >= 60)
        std::snprintf(buf, sizeof buf, "%ld min %02ld s", t / 60, t % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld s", t);
    return buf;
}

// The console: a line per channel on standard output, and on a terminal a
// progress line on standard error, erased before each line and at the end.
class console {
public:
    // The progress line is drawn only when standard error (fd 2) is a terminal.
    explicit console(size_t total) : total_(total), live_(::isatty(2) == 1), start_(std::chrono::steady_clock::now()) {}

    // Erasing first keeps the progress line out of the result line when both streams share a
    // terminal; the progress line is then drawn again below it.
    void line(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        erase();
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        draw();
    }
    // counted is false for kept channels, which did no work, so they stay out of the pace; last_
    // is when the latest counted channel ended.
    void finished(bool failed, bool counted) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        if (failed) ++failed_;
        if (counted) {
            ++timed_;
            last_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        }
        draw();
    }
    void tick() {
        std::lock_guard<std::mutex> lock(mutex_);
        draw();
    }
    // After end nothing is drawn any more, so no progress line follows the final totals.
    void end() {
        std::lock_guard<std::mutex> lock(mutex_);
        erase();
        live_ = false;
    }

private:
    void erase() {
        if (live_ && shown_) {
            // A carriage return, then the erase-to-end-of-line escape, wipes the current terminal
            // line.
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            shown_ = false;
        }
    }
    void draw() {
        if (!live_) return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        std::string text = "basetrim-batch: " + std::to_string(done_) + " of " + std::to_string(total_) +
                           " channels done, " + std::to_string(failed_) + " failed";
        // The pace so far, to the last channel finished, carried over the
        // channels left; it counts down between channels.
        if (timed_ > 0 && done_ < total_) {
            // For example, with 4 counted channels done by 100 s, 10 in total and 5 done: finish =
            // 100 + 25 * 5 = 225 s, so at 130 s it shows about 95 s left.
            const double finish = last_ + last_ / static_cast<double>(timed_) * static_cast<double>(total_ - done_);
            text += ", about " + duration_text(std::max(finish - elapsed, 0.0)) + " left";
        }
        std::fputs(("\r\033[K" + text).c_str(), stderr);
        std::fflush(stderr);
        shown_ = true;
    }

    std::mutex mutex_;
    size_t total_, done_ = 0, failed_ = 0, timed_ = 0;
    double last_ = 0;  // s from the start to the last channel finished
    bool live_, shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

// Set by the watcher to the signal that stopped the batch; 0 while none has.
std::atomic<int> caught_signal{0};

}  // namespace

int run_batch(const batch_setup& setup, const std::vector<record_work>& work) {
    std::vector<const channel_job*> jobs;
    for (const record_work& w : work) {
        for (const std::string& s : w.skipped)
            std::printf("%s: channel %s skipped: shorter than the record\n", w.record.c_str(), s.c_str());
        // Jobs are held by pointer into `work`, which must outlive the run.
        for (const channel_job& j : w.jobs) jobs.push_back(&j);
    }
    // The skipped lines go out before the workers start writing to stdout.
    std::fflush(stdout);
    std::error_code ec;
    fs::create_directories(setup.out, ec);
    if (ec || !fs::is_directory(setup.out)) {
        std::fprintf(stderr, "basetrim-batch: %s: cannot make the folder (%s)\n", setup.out.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }
    // Only record folders already present from an earlier run are cleaned, and before any worker
    // writes into them.
    for (const record_work& w : work)
        for (const channel_job& j : w.jobs)
            if (fs::is_directory(setup.out + "/" + j.record_dir, ec)) remove_stale_folders(setup.out + "/" + j.record_dir);

    // Signals go to one thread, which stops the runs; the workers and the
    // children they start never see them as handlers.
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR2}) sigaddset(&set, s);
    // Blocked before any thread is created, so every worker and the watcher inherit the mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread watcher([set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            // SIGUSR2 is only the release sent after a batch that was not stopped; the thread
            // leaves without stopping anything.
            if (sig == SIGUSR2) return;
            caught_signal = sig;
            stop_children();
            return;
        }
    });

    console con(jobs.size());
    std::atomic<size_t> next{0};
    std::mutex done_mutex;
    std::condition_variable done_cv;
    size_t ok = 0, kept = 0, failed = 0, finished = 0;
    // At least one worker and never more than there are jobs; with no jobs the pool is empty and
    // the wait below ends at once.
    const size_t workers = std::min<size_t>(static_cast<size_t>(std::max(setup.opt.jobs, 1)), jobs.size());
    std::vector<std::thread> pool;
    for (size_t w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
            for (;;) {
                // Each index goes to exactly one worker; an index past the end just makes the
                // worker leave.
                const size_t k = next++;
                if (k >= jobs.size() || children_stopped()) break;
                const channel_job& j = *jobs[k];
                const channel_outcome o = run_channel(j, setup);
                const std::string name = j.record_dir + "/" + j.folder;
                char secs[32];
                std::snprintf(secs, sizeof secs, "%.1f s", o.seconds);
                switch (o.what) {
                case outcome::ok: con.line(name + ": ok, " + secs); break;
                case outcome::kept: con.line(name + ": kept (it succeeded in an earlier run)"); break;
                case outcome::failed: con.line(name + ": failed: " + o.message); break;
                case outcome::not_done: con.line(name + ": not done: " + o.message); break;
                // An interrupted run prints nothing and is not counted, so finished stays below
                // the total, and the worker quits.
                case outcome::interrupted: break;
                }
                if (o.what == outcome::interrupted) break;
                // Failed and not-done runs both count as failures; kept runs count as done but not
                // toward the pace.
                con.finished(o.what == outcome::failed || o.what == outcome::not_done, o.what != outcome::kept);
                std::lock_guard<std::mutex> lock(done_mutex);
                ++finished;
                if (o.what == outcome::ok) ++ok;
                if (o.what == outcome::kept) ++kept;
                if (o.what == outcome::failed || o.what == outcome::not_done) ++failed;
                done_cv.notify_all();
            }
            // A worker that leaves wakes the main thread, so a stop is noticed without waiting out
            // the second.
            std::lock_guard<std::mutex> lock(done_mutex);
            done_cv.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> lock(done_mutex);
        // Wakes at least once a second to refresh the countdown; the mutex is let go while drawing
        // so workers can record their results.
        while (finished < jobs.size() && !children_stopped()) {
            done_cv.wait_for(lock, std::chrono::seconds(1));
            lock.unlock();
            con.tick();
            lock.lock();
        }
    }
    for (std::thread& t : pool) t.join();
    con.end();
    // Without a stop signal the watcher still waits in sigwait; SIGUSR2 is in its set, so sending
    // it to that thread ends the wait and lets it be joined.
    if (caught_signal == 0) pthread_kill(watcher.native_handle(), SIGUSR2);
    watcher.join();

    // After a stop no index is written.
    if (caught_signal != 0) {
        std::fprintf(stderr,
                     "basetrim-batch: interrupted by %s: the runs going were stopped and their folders removed; %zu "
                     "channels finished are kept, a rerun does the rest\n",
                     caught_signal == SIGINT ? "SIGINT" : caught_signal == SIGTERM ? "SIGTERM" : "SIGHUP", finished);
        return 1;
    }
    if (!setup.opt.no_index) {
        try {
            const index_result r = write_index(setup.out);
            const std::string& shown = setup.opt.out;  // as the user named it
            std::printf("basetrim-batch: wrote %s/index.html and %s/summary.csv (%zu channels)\n", shown.c_str(),
                        shown.c_str(), r.rows);
        } catch (const batch_error& e) {
            std::fprintf(stderr, "basetrim-batch: %s\n", e.what());
            return 1;
        }
    }
    std::printf("basetrim-batch: %zu of %zu channels succeeded (%zu now, %zu earlier), %zu failed\n", ok + kept,
                jobs.size(), ok, kept, failed);
    std::fflush(stdout);
    // Success needs every job to be ok or kept; any job counted as neither makes the status 1.
    return failed == 0 && ok + kept == jobs.size() ? 0 : 1;
}

}  // namespace basetrim::batch
