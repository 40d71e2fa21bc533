// The plugin's editor: the program's own window, run as a process of its own and placed inside
// the host's plugin window. This UI makes a small X11 window in the host's, starts the program
// on it with two pipes (plugin/PluginEditorLink says what goes over them) and never waits for
// it: the pipes are non-blocking, and a window that ends, dies or hangs leaves the host and the
// plugin running. Showing the editor again starts a new window with the current values.
#include "plugin/MorvishEditorResize.h"
#include "plugin/PluginEditorLink.h"
#include "plugin/PluginParameters.h"
#include "plugin/PluginState.h"

#include "DistrhoUI.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

EditorHostResize nextEditorHostResize;

START_NAMESPACE_DISTRHO

namespace {

using Clock = std::chrono::steady_clock;

// How long a window that was told to quit may take before it is told again by SIGTERM, and
// before SIGKILL ends it.
constexpr auto TermAfter = std::chrono::milliseconds(300);
constexpr auto KillAfter = std::chrono::milliseconds(1000);
constexpr auto ResizeRetry = std::chrono::milliseconds(250);

// Keeps this module loaded until the host exits: hosts unload an editor's module as soon as the
// editor closes, and the reaper's thread may still be waiting for the window then.
void stayLoaded() {
    static const bool pinned = [] {
        Dl_info info{};
        return dladdr(reinterpret_cast<void*>(&stayLoaded), &info) != 0 &&
               dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
}

// Waits for the windows that were told to quit, so that none is left a zombie in the host,
// and ends those that do not quit in time. Its thread runs only while there is a child to wait
// for; the host's exit ends the rest at once and joins it.
class Reaper {
public:
    static Reaper& Instance() {
        static Reaper reaper;
        return reaper;
    }

    void Add(pid_t pid) {
        stayLoaded();
        std::unique_lock lock(mutex_);
        children_.push_back({pid, Clock::now(), false});
        if (!running_) {
            if (thread_.joinable())
                thread_.join();
            running_ = true;
            thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_one();
    }

    ~Reaper() {
        {
            std::unique_lock lock(mutex_);
            hurry_ = true;
            wake_.notify_one();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    struct Child {
        pid_t pid;
        Clock::time_point since;
        bool termSent;
    };

    void Run() {
        std::unique_lock lock(mutex_);
        while (!children_.empty()) {
            const auto now = Clock::now();
            for (auto it = children_.begin(); it != children_.end();) {
                const pid_t r = ::waitpid(it->pid, nullptr, WNOHANG);
                if (r == it->pid || (r < 0 && errno == ECHILD)) {
                    it = children_.erase(it);
                    continue;
                }
                if (hurry_ || now - it->since >= KillAfter) {
                    ::kill(it->pid, SIGKILL);
                } else if (!it->termSent && now - it->since >= TermAfter) {
                    ::kill(it->pid, SIGTERM);
                    it->termSent = true;
                }
                ++it;
            }
            if (!children_.empty())
                wake_.wait_for(lock, std::chrono::milliseconds(10));
        }
        running_ = false;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Child> children_;
    std::thread thread_;
    bool running_ = false;
    bool hurry_ = false;
};

// write() that turns a reader's end into EPIPE, not into the host's death by SIGPIPE.
ssize_t writeQuietly(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            const timespec none{};
            sigtimedwait(&pipeSignal, nullptr, &none);
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Xlib's default answer to an error is to end the process: the host's. The host's window, or
// the editor's in ours, may be gone by the time a call of ours reaches the server, so each use
// of our display runs with its errors passed over (those of other displays still go to the
// handler that was there), and waits for the server's answers before the handler goes back.
thread_local Display* quietDisplay = nullptr;
thread_local XErrorHandler previousHandler = nullptr;

int passOver(Display* display, XErrorEvent* error) {
    if (display == quietDisplay || previousHandler == nullptr)
        return 0;
    return previousHandler(display, error);
}

template <typename F> void quietly(Display* display, F&& f) {
    if (display == nullptr)
        return;
    quietDisplay = display;
    previousHandler = XSetErrorHandler(passOver);
    f();
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    quietDisplay = nullptr;
    previousHandler = nullptr;
}

const char* editorProgram() {
    if (const char* program = std::getenv("MORVISH_EDITOR"); program && *program)
        return program;
    return MORVISH_INSTALLED_EDITOR;
}

class MorvishEditor final : public UI, public PluginEditorLink::Host {
public:
    MorvishEditor() : UI(), parent_(getParentWindowHandle()), hostResize_(nextEditorHostResize) {
        const auto& all = PluginParameters::All();
        for (std::size_t i = 0; i < values_.size(); ++i)
            values_[i] = float(all[i].standard);
        if (parent_ == 0)
            return;
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) {
            d_stderr("Morvish pad: the X display could not be opened");
            return;
        }
        quietly(display_, [&] {
            container_ = XCreateSimpleWindow(display_, ::Window(parent_), 0, 0, getWidth(),
                                             getHeight(), 0, 0, BlackPixel(display_, 0));
            XStoreName(display_, container_, "Morvish pad");
            // The host may give the editor more room (or less) than it asked for: the window
            // in it is made to fill it.
            XSelectInput(display_, container_, StructureNotifyMask);
            SizeHints(getWidth(), getHeight());
            XMapWindow(display_, container_);
        });
    }

    ~MorvishEditor() override {
        Stop();
        if (display_ != nullptr) {
            if (container_ != 0)
                quietly(display_, [&] { XDestroyWindow(display_, container_); });
            XCloseDisplay(display_);
        }
    }

protected:
    uintptr_t getNativeWindowHandle() const noexcept override { return container_; }

    bool isQuitting() const override {
        // A window of its own that the user closed (or that died) ends the host's editor.
        return UI::isQuitting() || (parent_ == 0 && started_ && link_ && link_->Gone());
    }

    void parameterChanged(uint32_t index, float value) override {
        if (index >= values_.size())
            return;
        values_[index] = value;
        if (link_)
            link_->HostValue(int(index), value);
    }

    void stateChanged(const char* key, const char* value) override {
        if (String(key) != PluginState::SoundKey)
            return; // the window is told the sound's name only
        stateKey_ = key;
        stateText_ = value;
        if (link_)
            link_->HostState(stateKey_, stateText_);
    }

    void visibilityChanged(bool visible) override {
        if (parent_ != 0) {
            if (container_ != 0) {
                quietly(display_, [&] {
                    if (visible)
                        XMapWindow(display_, container_);
                    else
                        XUnmapWindow(display_, container_);
                });
            }
            return;
        }
        // A window of its own: hidden is ended, shown again is a new one.
        if (!visible)
            Stop();
    }

    void sizeChanged(uint width, uint height) override {
        UI::sizeChanged(width, height);
        if (container_ != 0) {
            quietly(display_, [&] {
                XResizeWindow(display_, container_, width, height);
                SizeHints(width, height);
            });
        }
    }

    void uiIdle() override {
        quietly(display_, [&] {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == ConfigureNotify && event.xconfigure.window == container_)
                    FillContainer(event.xconfigure.width, event.xconfigure.height);
            }
            MakeRoom();
        });
        if (!started_ && (parent_ != 0 ? container_ != 0 : isVisible()))
            Start();
        if (!link_ || link_->Gone())
            return;
        Read();
        Write();
        if (pid_ > 0) {
            const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
            if (r == pid_ || (r < 0 && errno == ECHILD)) {
                pid_ = 0;
                Ended();
            }
        }
    }

private:
    // PluginEditorLink::Host
    void Edit(int index, bool started) override { editParameter(uint32_t(index), started); }
    void Set(int index, float value) override { setParameterValue(uint32_t(index), value); }
    void SetState(const std::string& key, const std::string& text) override {
        stateKey_ = key;
        stateText_ = text;
        setState(key.c_str(), text.c_str());
    }
    void Resize(int width, int height) override {
        setSize(uint(width), uint(height));
        if (hostResize_.resize == nullptr)
            return;
        hostResize_.resize(hostResize_.handle, width, height);
        resizeTries_ = 0;
        nextResizeTry_ = Clock::now() + ResizeRetry;
    }

    // A host asked too early (before its window is laid out) may not make room: it is asked
    // again, a few times, while the room it gives is smaller than the window.
    void MakeRoom() {
        if (hostResize_.resize == nullptr || display_ == nullptr || resizeTries_ >= 8 ||
            Clock::now() < nextResizeTry_)
            return;
        XWindowAttributes room;
        if (!XGetWindowAttributes(display_, ::Window(parent_), &room))
            return;
        ++resizeTries_;
        nextResizeTry_ = Clock::now() + ResizeRetry;
        if (uint(room.width) < getWidth() || uint(room.height) < getHeight())
            hostResize_.resize(hostResize_.handle, int(getWidth()), int(getHeight()));
        else
            resizeTries_ = 8;
    }

    void FillContainer(int width, int height) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, container_, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, children[i], &a) &&
                (a.width != width || a.height != height))
                XResizeWindow(display_, children[i], uint(width), uint(height));
        }
        if (children != nullptr)
            XFree(children);
    }

    void SizeHints(uint width, uint height) {
        XSizeHints hints{};
        hints.flags = PSize | PMinSize | PBaseSize;
        hints.width = hints.min_width = hints.base_width = int(width);
        hints.height = hints.min_height = hints.base_height = int(height);
        XSetWMNormalHints(display_, container_, &hints);
    }

    void Start() {
        started_ = true;
        link_ = std::make_unique<PluginEditorLink>(*this);
        for (std::size_t i = 0; i < values_.size(); ++i)
            link_->HostValue(int(i), values_[i]);
        if (!stateKey_.empty())
            link_->HostState(stateKey_, stateText_);

        // Ours close on exec; the child's are inherited (a dup2 onto itself clears the flag).
        int toWindow[2], fromWindow[2];
        if (pipe2(toWindow, O_CLOEXEC) != 0)
            return Failed("pipe");
        if (pipe2(fromWindow, O_CLOEXEC) != 0) {
            ::close(toWindow[0]);
            ::close(toWindow[1]);
            return Failed("pipe");
        }
        const std::string program = editorProgram();
        std::vector<std::string> args = {program, "--plugin-editor",
                                         "--from-plugin=" + std::to_string(toWindow[0]),
                                         "--to-plugin=" + std::to_string(fromWindow[1])};
        if (container_ != 0)
            args.push_back("--parent-window=" + std::to_string(container_));
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toWindow[0], toWindow[0]);
        posix_spawn_file_actions_adddup2(&actions, fromWindow[1], fromWindow[1]);
        // The host's signal mask and handlers are not the window's.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const int error =
            posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(toWindow[0]);
        ::close(fromWindow[1]);
        if (error != 0) {
            ::close(toWindow[1]);
            ::close(fromWindow[0]);
            d_stderr("Morvish pad: the editor %s could not be started: %s", program.c_str(),
                     std::strerror(error));
            link_->Lost();
            return;
        }
        pid_ = pid;
        toWindow_ = toWindow[1];
        fromWindow_ = fromWindow[0];
        fcntl(toWindow_, F_SETFL, fcntl(toWindow_, F_GETFL) | O_NONBLOCK);
        fcntl(fromWindow_, F_SETFL, fcntl(fromWindow_, F_GETFL) | O_NONBLOCK);
        Write();
    }

    void Failed(const char* what) {
        d_stderr("Morvish pad: %s: %s", what, std::strerror(errno));
        link_->Lost();
    }

    void Read() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fromWindow_, buffer, sizeof buffer);
            if (n > 0) {
                link_->Received(buffer, std::size_t(n));
                if (link_->Gone())
                    return;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                Ended();
            return;
        }
    }

    void Write() {
        while (toWindow_ >= 0) {
            const std::string_view bytes = link_->Pending();
            if (bytes.empty())
                return;
            const ssize_t n = writeQuietly(toWindow_, bytes.data(), bytes.size());
            if (n > 0) {
                link_->Written(std::size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                Ended();
            return; // full: the rest waits for the next idle, kept as latest values
        }
    }

    // The window went away on its own: the host's editor stays (empty) and the plugin runs on.
    void Ended() {
        link_->Lost();
        ClosePipes();
        if (pid_ > 0) {
            Reaper::Instance().Add(pid_);
            pid_ = 0;
        }
    }

    void ClosePipes() {
        if (toWindow_ >= 0)
            ::close(toWindow_);
        if (fromWindow_ >= 0)
            ::close(fromWindow_);
        toWindow_ = fromWindow_ = -1;
    }

    // Tells the window to quit and leaves its end to the reaper; nothing here waits.
    void Stop() {
        if (link_ && !link_->Gone() && toWindow_ >= 0) {
            link_->Quit();
            Write();
            link_->Lost();
        }
        ClosePipes();
        if (pid_ > 0) {
            Reaper::Instance().Add(pid_);
            pid_ = 0;
        }
        link_.reset();
        started_ = false;
    }

    const uintptr_t parent_;
    const EditorHostResize hostResize_;
    int resizeTries_ = 8;
    Clock::time_point nextResizeTry_;
    Display* display_ = nullptr;
    ::Window container_ = 0;
    std::array<float, PluginParameters::Count> values_{};
    std::string stateKey_, stateText_;
    std::unique_ptr<PluginEditorLink> link_;
    bool started_ = false;
    pid_t pid_ = 0;
    int toWindow_ = -1;
    int fromWindow_ = -1;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MorvishEditor)
};

} // namespace

UI* createUI() {
    return new MorvishEditor();
}

END_NAMESPACE_DISTRHO
