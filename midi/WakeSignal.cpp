#include "WakeSignal.h"

#if defined(__linux__)
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#endif

#if defined(__linux__)

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
}

WakeSignal::~WakeSignal() {
    close(fd_);
}

void WakeSignal::signal() noexcept {
    if (pending_.exchange(true, std::memory_order_acq_rel))
        return;
    const std::uint64_t one = 1;
    // Non-blocking: a counter already at its limit has woken the waiter anyway.
    [[maybe_unused]] const auto written = write(fd_, &one, sizeof one);
}

void WakeSignal::wait() {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, -1) < 0 && errno != EINTR)
            return;
        std::uint64_t count = 0;
        if (read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count))
            break;
    }
    // Cleared after the wake is taken: a signal from now on writes again. An exchange, so
    // that what the signaller wrote before a signal that found the flag still set is seen
    // by the caller's next look.
    pending_.exchange(false, std::memory_order_acq_rel);
}

#else

WakeSignal::WakeSignal() = default;
WakeSignal::~WakeSignal() = default;

void WakeSignal::signal() noexcept {
    if (!pending_.exchange(true, std::memory_order_acq_rel))
        semaphore_.release();
}

void WakeSignal::wait() {
    semaphore_.acquire();
    pending_.exchange(false, std::memory_order_acq_rel);
}

#endif
