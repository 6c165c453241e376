/*
 * Keeps workers - 1 threads parked in serve until run hands them a job. run publishes a pointer to
 * the job and bumps generation_ under m_, then runs job(0) on the caller's thread. It then waits
 * until busy_ falls to zero. Only one job is held at a time, so calls to run must not overlap.
 */
#include "search/team.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>

#include "core/limits.h"

namespace basetrim {

namespace {
constexpr int max_workers = 256;  // threads: most workers of a run
}

team::team(int workers) : workers_(workers) {
    // Workers 1 and up get threads; worker 0 is always the caller of run.
    for (int w = 1; w < workers_; ++w) threads_.emplace_back([this, w] { serve(w); });
}

team::~team() {
    {
        std::lock_guard<std::mutex> lk(m_);
        quit_ = true;
    }
    start_.notify_all();
    for (std::thread& th : threads_) th.join();
}

void team::run(const std::function<void(int)>& job) {
    {
        std::lock_guard<std::mutex> lk(m_);
        job_ = &job;
        ++generation_;
        // The caller's own worker is not counted, so a team of one never waits.
        busy_ = workers_ - 1;
    }
    start_.notify_all();
    job(0);
    std::unique_lock<std::mutex> lk(m_);
    // The job stays alive until every thread has finished with it.
    done_.wait(lk, [this] { return busy_ == 0; });
    job_ = nullptr;
}

void team::serve(int w) {
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* job;
        {
            std::unique_lock<std::mutex> lk(m_);
            // A new generation tells a fresh job apart from a spurious wakeup, so no thread runs
            // the same job twice.
            start_.wait(lk, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            job = job_;
        }
        (*job)(w);
        std::lock_guard<std::mutex> lk(m_);
        if (--busy_ == 0) done_.notify_one();
    }
}

int worker_count() {
    if (straightforward) return 1;
    // OMP_NUM_THREADS as numeric tools read it: the first number of the list.
    if (const char* env = std::getenv("OMP_NUM_THREADS")) {
        char* end = nullptr;
        long v = std::strtol(env, &end, 10);
        // strtol stops at the first non-digit, so "4,2" gives 4. Zero, a negative value or
        // non-numeric text falls through to the CPU count.
        if (end != env && v >= 1) return static_cast<int>(std::min<long>(v, max_workers));
    }
    cpu_set_t cpus;
    int count = 0;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) count = CPU_COUNT(&cpus);
    // hardware_concurrency may return 0; the clamp then gives 1.
    if (count < 1) count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, 1, max_workers);
}

}  // namespace basetrim
