// The plugin's editor in a real host: jalv.gtk3 on the private JACK server and a private X
// display with a window manager (tests/plugin/run-in-x). The editor window (a process of its
// own) sits inside jalv's window; a drag in it reaches a stand-in instrument through the
// plugin; a value the host sets moves the field; a killed editor leaves jalv and the plugin
// running; closing jalv ends the editor. Screenshots of each step are kept in
// MORVISH_SHOTS_DIR.
#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* PluginUri = "https://morvish.zolvane.example/plugins/morvish-pad";
constexpr const char* JackName = "pad";
// The EA-1 Part 1 cutoff: parameter 8, NRPN 3/8 on channel 1.
constexpr const char* CutoffSymbol = "ea_1_part_1_cutoff";

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

// A process of the test's: started with extra environment variables, its output in a log.
class Process {
public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& log) {
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const auto& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    bool Running() {
        if (pid_ <= 0)
            return false;
        if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

// A process that exists and is no zombie.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        // "pid (comm) state ppid ..."
        int ppid = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 2, "%c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(std::stoi(entry.path().filename().string()));
    }
    return out;
}

// The X display, read with Xlib.
class Screen {
public:
    Screen() : display_(XOpenDisplay(nullptr)) {}
    ~Screen() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool Open() const { return display_ != nullptr; }

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The viewable windows of a process (by _NET_WM_PID), largest first.
    std::vector<Window> WindowsOf(pid_t pid) {
        std::vector<std::pair<long, Window>> found;
        Walk(DefaultRootWindow(display_), [&](Window w) {
            if (PidOf(w) != pid)
                return;
            XWindowAttributes a;
            if (XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable && a.width > 1 &&
                a.height > 1)
                found.push_back({long(a.width) * a.height, w});
        });
        std::sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first > b.first; });
        std::vector<Window> out;
        for (auto& f : found)
            out.push_back(f.second);
        return out;
    }

    // The windows from `w` up to the root, `w` first.
    std::vector<Window> Ancestry(Window w) {
        std::vector<Window> chain;
        while (w != 0) {
            chain.push_back(w);
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display_, w, &root, &parent, &children, &count))
                break;
            if (children)
                XFree(children);
            if (w == root)
                break;
            w = parent;
        }
        return chain;
    }

    Rect Geometry(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        Window child;
        Rect r;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &r.x, &r.y, &child);
        r.width = a.width;
        r.height = a.height;
        return r;
    }

    std::string Title(Window w) {
        const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string out;
        if (XGetWindowProperty(display_, w, name, 0, 1024, False, utf8, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            out.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return out;
    }

    // The pixels of a part of the screen.
    std::vector<unsigned long> Pixels(const Rect& r) {
        std::vector<unsigned long> out;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x, r.y,
                                  unsigned(r.width), unsigned(r.height), AllPlanes, ZPixmap);
        if (!image)
            return out;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                out.push_back(XGetPixel(image, x, y));
        XDestroyImage(image);
        return out;
    }

    // What a window manager's close button does.
    void Close(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &e);
        XFlush(display_);
    }

    // The window tree as xwininfo shows it, for the log.
    static std::string Tree() {
        std::string out;
        if (FILE* p = popen("xwininfo -root -tree 2>&1", "r")) {
            char buffer[4096];
            while (const size_t n = fread(buffer, 1, sizeof buffer, p))
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    }

private:
    void Walk(Window w, const std::function<void(Window)>& visit) {
        visit(w);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, w, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i)
            Walk(children[i], visit);
        if (children)
            XFree(children);
    }

    long PidOf(Window w) {
        const Atom property = XInternAtom(display_, "_NET_WM_PID", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long pid = 0;
        if (XGetWindowProperty(display_, w, property, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data) {
            if (count == 1)
                pid = long(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return pid;
    }

    Display* display_;
};

// The preset the host loads while it runs, setting the cutoff, in a bundle of its own; one
// only, so that it is always the same item of jalv's Presets menu.
void writePreset(const fs::path& folder, int value) {
    const fs::path bundle = folder / "morvish-test-presets.lv2";
    fs::create_directories(bundle);
    std::ofstream manifest(bundle / "manifest.ttl");
    manifest << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n";
    {
        const std::string file = "cutoff" + std::to_string(value) + ".ttl";
        manifest << "<" << file << "> a pset:Preset ; lv2:appliesTo <" << PluginUri
                 << "> ; rdfs:seeAlso <" << file << "> .\n";
        std::ofstream preset(bundle / file);
        preset << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                  "<> a pset:Preset ; lv2:appliesTo <"
               << PluginUri << "> ;\n  rdfs:label \"Cutoff " << value
               << "\" ;\n  lv2:port [ lv2:symbol \"" << CutoffSymbol << "\" ; pset:value " << value
               << ".0 ] .\n";
    }
}

// The cutoff's NRPN sequences among what reached the instrument: their values, in order.
std::vector<int> cutoffValues(const std::vector<StandInInstrument::Message>& received) {
    std::vector<int> values;
    for (std::size_t i = 0; i + 2 < received.size(); ++i) {
        using M = StandInInstrument::Message;
        if (received[i] == M{0xb0, 99, 3} && received[i + 1] == M{0xb0, 98, 8} &&
            received[i + 2].size() == 3 && received[i + 2][0] == 0xb0 && received[i + 2][1] == 6)
            values.push_back(received[i + 2][2]);
    }
    return values;
}

class PluginInJalv : public JackTest {
protected:
    void SetUp() override {
        JackTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(screen_.Open()) << "no X display: run under tests/plugin/run-in-x";
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        shots_ = fs::path(MORVISH_SHOTS_DIR) / info->name();
        fs::remove_all(shots_);
        fs::create_directories(shots_);
        writePreset(shots_ / "presets", 30);

        instrument_ = MakeStandIn("instrument");
        ASSERT_TRUE(instrument_->IsValid());
        jalv_ = std::make_unique<Process>(
            std::vector<std::string>{"jalv.gtk3", "--jack-name=" + std::string(JackName), "-c",
                                     std::string(CutoffSymbol) + "=101", PluginUri},
            std::vector<std::string>{"LV2_PATH=" + std::string(MORVISH_PLUGIN_DIR) + ':' +
                                         (shots_ / "presets").string(),
                                     "MORVISH_EDITOR=" + std::string(MORVISH_TEST_EDITOR)},
            shots_ / "jalv.log");
        ASSERT_GT(jalv_->Pid(), 0) << "jalv.gtk3 could not be started";

        // The plugin's MIDI out to the instrument.
        jack_client_t* client = jack_client_open("connector", JackNoStartServer, nullptr);
        ASSERT_NE(client, nullptr);
        const std::string out = std::string(JackName) + ":lv2_events_out";
        const bool connected = waitUntil([&] {
            return jack_connect(client, out.c_str(), instrument_->InPortName().c_str()) == 0;
        });
        jack_client_close(client);
        ASSERT_TRUE(connected) << "jalv's port " << out << " never came; see "
                               << (shots_ / "jalv.log");

        // jalv's window, and the editor's inside it.
        ASSERT_TRUE(waitUntil([&] {
            const auto editors = childrenOf(jalv_->Pid());
            if (editors.empty())
                return false;
            editorPid_ = editors.front();
            top_ = 0;
            for (Window w : screen_.WindowsOf(jalv_->Pid()))
                if (screen_.Title(w).rfind("Morvish pad", 0) == 0) {
                    top_ = w;
                    break;
                }
            const auto windows = screen_.WindowsOf(editorPid_);
            editor_ = windows.empty() ? 0 : windows.front();
            return top_ != 0 && editor_ != 0;
        })) << "the editor's window never showed in jalv's:\n"
            << Screen::Tree();
        ASSERT_TRUE(instrument_->WaitForReceived(0, 1s));
    }

    void Shot(const std::string& name) {
        run("xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > '" +
            (shots_ / (name + ".png")).string() + "'");
    }

    // Drags across the editor's field, from `from` to `to` (fractions of the window's width,
    // at the field's height).
    void Drag(double from, double to) {
        const auto g = screen_.Geometry(editor_);
        const int y = g.y + int(g.height * MORVISH_TEST_FIELD_Y);
        auto x = [&](double f) { return std::to_string(g.x + int(g.width * f)); };
        std::string command = "xdotool mousemove " + x(from) + ' ' + std::to_string(y) +
                              " sleep 0.2 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 8; ++step)
            command += " mousemove " + x(from + (to - from) * step / 8) + ' ' + std::to_string(y) +
                       " sleep 0.05";
        command += " mouseup 1";
        ASSERT_EQ(run(command), 0);
    }

    // Loads the preset from jalv's Presets menu, as a user would, and waits until jalv says it
    // did (its title names the preset).
    void LoadPreset(const std::string& label) {
        const auto g = screen_.Geometry(top_);
        std::string command = "xdotool mousemove " + std::to_string(g.x + 70) + ' ' +
                              std::to_string(g.y + 12) + " click 1 sleep 0.5";
        // Save, Delete, then the preset.
        for (int i = 0; i < 3; ++i)
            command += " key Down sleep 0.3";
        command += " key Return";
        ASSERT_EQ(run(command), 0);
        ASSERT_TRUE(waitUntil([&] { return screen_.Title(top_).find(label) != std::string::npos; }))
            << "jalv's title: " << screen_.Title(top_);
    }

    std::vector<int> CutoffsReceived() { return cutoffValues(instrument_->Received()); }

    Screen screen_;
    fs::path shots_;
    std::unique_ptr<StandInInstrument> instrument_;
    std::unique_ptr<Process> jalv_;
    pid_t editorPid_ = 0;
    Window top_ = 0, editor_ = 0;
};

TEST_F(PluginInJalv, TheEditorSitsInJalvsWindowItsDragsGoOutAndTheHostsValuesMoveIt) {
    // jalv's top-level window holds the editor process's window.
    const auto chain = screen_.Ancestry(editor_);
    EXPECT_NE(std::find(chain.begin(), chain.end(), top_), chain.end())
        << "the editor's window is not inside jalv's:\n"
        << Screen::Tree();
    // jalv makes room for the whole of it.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto inner = screen_.Geometry(editor_), outer = screen_.Geometry(top_);
            return inner.x >= outer.x && inner.y >= outer.y &&
                   inner.x + inner.width <= outer.x + outer.width &&
                   inner.y + inner.height <= outer.y + outer.height;
        },
        3s))
        << "the editor does not fit in jalv's window:\n"
        << Screen::Tree();
    std::ofstream(shots_ / "tree.txt") << Screen::Tree();
    // The window shows the value the host started with before anything is sent.
    std::this_thread::sleep_for(500ms);
    Shot("1-started");
    const auto field = screen_.Geometry(editor_);
    const auto atStart = screen_.Pixels(field);

    // A drag is the cutoff's NRPN at the instrument, through the plugin.
    Drag(MORVISH_TEST_FIELD_X, MORVISH_TEST_FIELD_X * 0.3);
    ASSERT_TRUE(waitUntil([&] { return !CutoffsReceived().empty(); }))
        << "no cutoff NRPN reached the instrument after the drag";
    const auto dragged = CutoffsReceived();
    EXPECT_LT(dragged.back(), 101);
    Shot("2-dragged");

    // The host sets the cutoff: the field moves, and the plugin sends it.
    instrument_->ClearReceived();
    LoadPreset("Cutoff 30");
    ASSERT_TRUE(waitUntil([&] { return !CutoffsReceived().empty(); }));
    EXPECT_EQ(CutoffsReceived().back(), 30);
    std::this_thread::sleep_for(500ms);
    Shot("3-host-value-30");
    EXPECT_NE(screen_.Pixels(field), atStart) << "the field did not move for the host's value";

    // Closing jalv's window ends the editor.
    screen_.Close(top_);
    EXPECT_TRUE(waitUntil([&] { return !jalv_->Running(); })) << "jalv did not close";
    EXPECT_TRUE(waitUntil([&] { return !alive(editorPid_); }, 3s)) << "the editor outlived jalv";
}

TEST_F(PluginInJalv, AKilledEditorLeavesJalvAndThePluginRunning) {
    ::kill(editorPid_, SIGKILL);
    // The plugin's UI reaps it: it does not stay a zombie of jalv's.
    const fs::path proc = "/proc/" + std::to_string(editorPid_);
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(proc); }, 3s));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(jalv_->Running()) << "jalv ended with the editor";
    Shot("1-editor-killed");

    // The host's values still reach the plugin and go out.
    instrument_->ClearReceived();
    LoadPreset("Cutoff 30");
    ASSERT_TRUE(waitUntil([&] { return !CutoffsReceived().empty(); }));
    EXPECT_EQ(CutoffsReceived().back(), 30);
    EXPECT_TRUE(childrenOf(jalv_->Pid()).empty());
    Shot("2-host-value-30");
}

TEST_F(PluginInJalv, AHungEditorHoldsUpNeitherTheHostNorThePlugin) {
    // Frozen: it reads nothing and answers nothing.
    ::kill(editorPid_, SIGSTOP);
    instrument_->ClearReceived();
    LoadPreset("Cutoff 30");
    ASSERT_TRUE(waitUntil([&] { return !CutoffsReceived().empty(); }));
    EXPECT_EQ(CutoffsReceived().back(), 30);
    Shot("1-editor-frozen");

    // jalv closes at once, and the frozen window does not outlive it.
    const auto closing = std::chrono::steady_clock::now();
    screen_.Close(top_);
    EXPECT_TRUE(waitUntil([&] { return !jalv_->Running(); }, 5s)) << "jalv did not close";
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 3s);
    EXPECT_TRUE(waitUntil([&] { return !alive(editorPid_); }, 3s))
        << "the frozen editor outlived jalv";
}

} // namespace
