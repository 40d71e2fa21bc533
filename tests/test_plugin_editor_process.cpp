// The built program as a plugin's editor, as the plugin starts it: a process of its own on a
// private X server, with the two pipes of the editor link and a host's window made here to sit
// in. It says its size and "ready", puts its window inside the host's, and ends on "quit", on
// the end of its pipe, when the host's window goes and when its parent dies.
#include "session/EditorLink.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Xvfb on a display of its own, for as long as the test runs.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty())
            display_ = ':' + number;
    }
    ~XServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// One editor process and the plugin's ends of its pipes.
class Editor {
public:
    // Started by this process, or by a child of it that stays until killed (`throughChild`).
    Editor(const std::string& display, std::optional<std::uint32_t> parent,
           bool throughChild = false) {
        int toEditor[2], fromEditor[2];
        if (::pipe(toEditor) != 0 || ::pipe(fromEditor) != 0)
            return;
        // The plugin's ends are not the editor's to keep.
        ::fcntl(toEditor[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(fromEditor[0], F_SETFD, FD_CLOEXEC);
        const std::string home = ::testing::TempDir() + "plugin-editor-home";
        const std::string runtime = home + "/runtime";
        ::mkdir(home.c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (throughChild && ::fork() != 0) {
                ::close(toEditor[0]);
                ::close(fromEditor[1]);
                for (;;)
                    ::pause();
            }
            ::setenv("DISPLAY", display.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::unsetenv("WAYLAND_DISPLAY");
            const std::string from = "--from-plugin=" + std::to_string(toEditor[0]);
            const std::string to = "--to-plugin=" + std::to_string(fromEditor[1]);
            const std::string window = parent ? "--parent-window=" + std::to_string(*parent) : "";
            std::vector<const char*> args{MORVISH_PROGRAM, "--plugin-editor", from.c_str(),
                                          to.c_str()};
            if (parent)
                args.push_back(window.c_str());
            args.push_back(nullptr);
            ::execv(MORVISH_PROGRAM, const_cast<char* const*>(args.data()));
            ::_exit(127);
        }
        pid_ = pid;
        ::close(toEditor[0]);
        ::close(fromEditor[1]);
        to_ = toEditor[1];
        from_ = fromEditor[0];
    }
    ~Editor() {
        CloseToEditor();
        if (from_ >= 0)
            ::close(from_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void Say(const std::string& line) {
        const std::string text = line + '\n';
        ASSERT_EQ(::write(to_, text.data(), text.size()), ssize_t(text.size()));
    }
    void CloseToEditor() {
        if (to_ >= 0)
            ::close(to_);
        to_ = -1;
    }

    // The next line the editor says; none once its pipe ends or `within` passes.
    std::optional<std::string> Next(std::chrono::milliseconds within = 30s) {
        const auto until = Clock::now() + within;
        for (;;) {
            if (const auto line = reader_.Next())
                return line;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            pollfd p{from_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t n = ::read(from_, buffer, sizeof buffer);
            if (n <= 0)
                return std::nullopt;
            reader_.Feed(buffer, std::size_t(n));
        }
    }
    // The lines until "ready" (that one included); empty when it never came.
    std::vector<std::string> UntilReady() {
        std::vector<std::string> lines;
        while (const auto line = Next()) {
            lines.push_back(*line);
            if (*line == "ready")
                return lines;
        }
        return {};
    }
    // Whether the editor's end of its pipe closed (it ended) within `within`, whatever it said.
    bool Ends(std::chrono::milliseconds within = 15s) {
        const auto until = Clock::now() + within;
        while (Clock::now() < until)
            if (!Next(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())))
                return Clock::now() < until;
        return false;
    }
    // The exit code of the editor started by this process; -1 when it did not exit in time.
    int ExitCode(std::chrono::milliseconds within = 10s) {
        const auto until = Clock::now() + within;
        while (Clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(20000);
        }
        return -1;
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    EditorLink::LineReader reader_;
};

class PluginEditorProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
        connection = xcb_connect(server.Display().c_str(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
    }
    void TearDown() override {
        if (connection)
            xcb_disconnect(connection);
    }

    // A host's window: mapped, of the size given, in the middle of the screen.
    std::uint32_t hostWindow(int width, int height) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const std::uint32_t window = xcb_generate_id(connection);
        const std::uint32_t values[] = {screen->white_pixel};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 100, 80,
                          std::uint16_t(width), std::uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          values);
        xcb_map_window(connection, window);
        xcb_flush(connection);
        return window;
    }

    std::vector<xcb_window_t> children(std::uint32_t window) {
        std::vector<xcb_window_t> found;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* c = xcb_query_tree_children(tree);
        found.assign(c, c + xcb_query_tree_children_length(tree));
        std::free(tree);
        return found;
    }

    struct Geometry {
        int x, y, width, height;
        bool mapped;
    };
    Geometry geometry(xcb_window_t window) {
        Geometry g{};
        if (auto* r =
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr)) {
            g = {r->x, r->y, r->width, r->height, false};
            std::free(r);
        }
        if (auto* a = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, window), nullptr)) {
            g.mapped = a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
        }
        return g;
    }

    XServer server;
    xcb_connection_t* connection = nullptr;
};

// Inside the host's window: its size first, then ready, its window a child of the host's at
// the top left corner, shown; the host's value moves nothing out; "quit" ends it with 0.
TEST_F(PluginEditorProcess, SitsInTheHostsWindowSaysReadyAndEndsOnQuit) {
    const std::uint32_t host = hostWindow(900, 700);
    Editor editor(server.Display(), host);
    editor.Say("value 8 100");
    const auto lines = editor.UntilReady();
    ASSERT_FALSE(lines.empty()) << "no ready";
    const auto size = EditorLink::Read(lines.front());
    ASSERT_TRUE(size && size->kind == EditorLink::Kind::Size) << lines.front();
    EXPECT_GT(size->value, 400);
    EXPECT_GT(size->height, 300);
    EXPECT_EQ(lines.size(), 2u) << lines[1]; // a host's value is not sent back

    const auto inside = children(host);
    ASSERT_EQ(inside.size(), 1u);
    const Geometry g = geometry(inside.front());
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_TRUE(g.mapped);

    editor.Say("quit");
    EXPECT_TRUE(editor.Ends());
    EXPECT_EQ(editor.ExitCode(), 0);
}

// The end of the pipe from the plugin (the plugin gone without a word) ends it; so does the
// host's window destroyed; a top-level editor (no host's window) says ready as well.
TEST_F(PluginEditorProcess, EndsWhenThePipeOrTheHostsWindowGoes) {
    {
        Editor editor(server.Display(), std::nullopt);
        ASSERT_FALSE(editor.UntilReady().empty());
        editor.CloseToEditor();
        EXPECT_TRUE(editor.Ends());
        EXPECT_EQ(editor.ExitCode(), 0);
    }
    {
        const std::uint32_t host = hostWindow(800, 600);
        Editor editor(server.Display(), host);
        ASSERT_FALSE(editor.UntilReady().empty());
        xcb_destroy_window(connection, host);
        xcb_flush(connection);
        EXPECT_TRUE(editor.Ends());
        EXPECT_EQ(editor.ExitCode(), 0);
    }
}

// Its parent's death ends it, though the pipe from the plugin stays open (here, held by this
// process).
TEST_F(PluginEditorProcess, EndsWhenItsParentDies) {
    const std::uint32_t host = hostWindow(800, 600);
    Editor editor(server.Display(), host, true);
    ASSERT_FALSE(editor.UntilReady().empty());
    ::kill(editor.Pid(), SIGKILL); // the child that started it
    EXPECT_TRUE(editor.Ends());
}

} // namespace
