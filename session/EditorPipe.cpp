/*
 * Carries editor link messages over two descriptors. Incoming bytes go from readable through the
 * line reader to the received signal; outgoing messages wait in queue_, and writeSome moves them
 * one by one into current_ and on to the pipe. The write notifier is turned on when the pipe is
 * full and off when nothing waits. A failed write and the end of input both lead to the closed
 * signal, which is emitted once.
 */
#include "session/EditorPipe.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

namespace {

using EditorLink::Kind;

#ifdef Q_OS_UNIX
// The existing flags are read first and kept. Close-on-exec keeps the descriptor out of programs
// started from this process, where a copy would hold the pipe open.
void makeNonBlocking(int fd) {
    if (fd < 0)
        return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}
#endif

// Whether `later` takes the place of `waiting` in the queue: the same parameter's value, or
// the same key's state, or a new size.
bool replaces(const EditorLink::Message& later, const EditorLink::Message& waiting) {
    if (later.kind != waiting.kind)
        return false;
    switch (later.kind) {
    case Kind::Set:
        return later.index == waiting.index;
    case Kind::State:
        return later.key == waiting.key;
    case Kind::Size:
        return true;
    // Begin and End come here: merging one away would leave a gesture without its start or its
    // end.
    default:
        return false;
    }
}

// Whether `waiting` ties `later` to its place: a line of the same parameter's gesture.
bool bounds(const EditorLink::Message& waiting, const EditorLink::Message& later) {
    return (waiting.kind == Kind::Begin || waiting.kind == Kind::End) && later.kind == Kind::Set &&
           waiting.index == later.index;
}

} // namespace

EditorPipe::EditorPipe(int fromPlugin, int toPlugin, QObject* parent)
    : QObject(parent), from_(fromPlugin), to_(toPlugin) {
#ifdef Q_OS_UNIX
    makeNonBlocking(from_);
    makeNonBlocking(to_);
#endif
    if (from_ >= 0) {
        reading_ = new QSocketNotifier(qintptr(from_), QSocketNotifier::Read, this);
        connect(reading_, &QSocketNotifier::activated, this, &EditorPipe::readable);
    }
    if (to_ >= 0) {
        writing_ = new QSocketNotifier(qintptr(to_), QSocketNotifier::Write, this);
        // A pipe with room counts as writable all the time, so a notifier left on would keep
        // firing with nothing to send.
        writing_->setEnabled(false);
        connect(writing_, &QSocketNotifier::activated, this, &EditorPipe::writeSome);
    }
}

EditorPipe::~EditorPipe() {
    // The notifiers go first, so that none still watches a descriptor that has been closed.
    delete reading_;
    delete writing_;
#ifdef Q_OS_UNIX
    if (from_ >= 0)
        ::close(from_);
    if (to_ >= 0)
        ::close(to_);
#endif
}

void EditorPipe::Send(const EditorLink::Message& message) {
    if (to_ < 0)
        return;
    // A value still waiting is replaced, unless a line of its gesture came after it.
    for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
        // The search runs from the newest message back. With "set 5 10", "set 7 1" waiting, "set 5
        // 20" overwrites the first in its place; with "set 5 10", "end 5" waiting, it stops at the
        // end line and is appended, so the order of the gesture holds.
        if (bounds(*it, message))
            break;
        if (replaces(message, *it)) {
            *it = message;
            return;
        }
    }
    queue_.push_back(message);
    // An enabled notifier means the pipe was full; writeSome then runs when there is room again.
    if (!writing_->isEnabled())
        writeSome();
}

void EditorPipe::writeSome() {
#ifdef Q_OS_UNIX
    while (to_ >= 0) {
        if (current_.empty()) {
            if (queue_.empty())
                break;
            // Once here the message is out of the queue, so Send can no longer replace a line that
            // may be half written.
            current_ = EditorLink::Write(queue_.front());
            queue_.pop_front();
        }
        const ssize_t n = ::write(to_, current_.data(), current_.size());
        if (n > 0) {
            // A write may take only part of the line; the rest stays for the next round.
            current_.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writing_->setEnabled(true); // told when the plugin has taken some
            return;
        }
        // The plugin's end is closed: nothing more can go.
        queue_.clear();
        current_.clear();
        writing_->setEnabled(false);
        ::close(to_);
        // Set before the signal goes out, so a Send from a slot of closed returns at once.
        to_ = -1;
        close();
        return;
    }
    if (writing_)
        writing_->setEnabled(false);
#endif
}

bool EditorPipe::Drain(int ms) {
#ifdef Q_OS_UNIX
    writeSome();
    while (to_ >= 0 && Waiting() > 0 && ms > 0) {
        pollfd p{to_, POLLOUT, 0};
        const int step = std::min(ms, 20);
        // Each step is charged in full even if poll returns early, so the waits never add up to
        // more than `ms`: 50 gives at most 20, 20 and 10.
        ms -= step;
        if (::poll(&p, 1, step) > 0)
            writeSome();
    }
#else
    (void)ms;
#endif
    return Waiting() == 0;
}

void EditorPipe::readable() {
#ifdef Q_OS_UNIX
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(from_, buffer, sizeof buffer);
        if (n > 0) {
            reader_.Feed(buffer, std::size_t(n));
            while (const auto line = reader_.Next())
                if (const auto message = EditorLink::Read(*line))
                    emit received(*message);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // At end of file the descriptor stays readable, so the notifier would otherwise fire again
        // and again.
        reading_->setEnabled(false); // end of file, or the pipe broken
        close();
        return;
    }
#endif
}

void EditorPipe::close() {
    // Reading and writing can each find the plugin gone; only the first to get here emits.
    if (std::exchange(closed_, true))
        return;
    emit closed();
}
