#pragma once

#include <atomic>

#if !defined(__linux__)
#include <semaphore>
#endif

// Wakes one waiting thread from a thread that must never wait itself (JACK's real-time
// process thread). signal() takes no lock and allocates nothing; on Linux it is one
// non-blocking write to an eventfd, and only when the waiter has not been woken yet since it
// last woke up, so a burst of signals costs one system call.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Safe on a real-time thread.
    void signal() noexcept;
    // Blocks until signal() has been called since the last wait() returned.
    void wait();

private:
    std::atomic<bool> pending_{false};
#if defined(__linux__)
    int fd_ = -1;
#else
    std::binary_semaphore semaphore_{0};
#endif
};
