// A fixed team of worker threads: the trial loop's, and the ensemble's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace basetrim {

// run(job) runs job(w) for every worker w, w = 0 on the calling thread, and
// returns when all have finished. Idle threads block; they do not spin. A
// team of one starts no thread.
class team {
public:
    explicit team(int workers);
    ~team();
    team(const team&) = delete;
    team& operator=(const team&) = delete;

    int size() const { return workers_; }
    void run(const std::function<void(int)>& job);

private:
    void serve(int w);

    int workers_;
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable start_, done_;
    const std::function<void(int)>* job_ = nullptr;
    uint64_t generation_ = 0;
    int busy_ = 0;
    bool quit_ = false;
};

// Number of workers: OMP_NUM_THREADS when it is set, all cores otherwise
// (one in the straightforward build).
int worker_count();

}  // namespace basetrim
