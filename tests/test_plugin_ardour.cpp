// The plugin in a real host: Ardour's headless Lua session tool (tests/plugin/ardour_host.lua)
// on a private JACK server, with its own home and cache folders, and its track's MIDI output
// connected to a stand-in instrument. For the LV2 and the VST3: the parameters Ardour shows,
// a parameter set as automation sets it, and a saved session loaded again.
#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"

#include "core/Nrpn.h"
#include "core/ParameterMap.h"
#include "plugin/PluginParameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;
namespace fs = std::filesystem;

// A child process with the given environment changes, its stdin and its stdout (stderr too)
// on pipes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.contains(entry.substr(0, entry.find('='))))
                environment.push_back(entry);
        }
        for (const auto& [key, value] : env)
            environment.push_back(key + "=" + value);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, fd);
        std::vector<char*> args, envp;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const auto& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
    }
    ~Child() {
        CloseInput();
        if (pid_ > 0 && !Wait(10s)) {
            kill(pid_, SIGKILL);
            Wait(5s);
        }
        if (stdout_ >= 0)
            close(stdout_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool IsRunning() const { return pid_ > 0; }
    bool Write(const std::string& line) {
        const std::string text = line + "\n";
        return stdin_ >= 0 && write(stdin_, text.data(), text.size()) == ssize_t(text.size());
    }
    void CloseInput() {
        if (stdin_ >= 0)
            close(stdin_);
        stdin_ = -1;
    }
    // The next line of output, or none when the child said nothing more by the deadline.
    std::optional<std::string> ReadLine(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                log_ += line + "\n";
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || stdout_ < 0)
                return std::nullopt;
            pollfd p{stdout_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(stdout_, chunk, sizeof chunk);
            if (n <= 0) {
                close(stdout_);
                stdout_ = -1;
                return std::nullopt;
            }
            buffer_.append(chunk, std::size_t(n));
        }
    }
    // Waits for the child's end (false when it did not end in time); Status() is then its
    // exit status.
    bool Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    int Status() const { return status_; }
    // Everything read so far, for failure messages.
    const std::string& Log() const { return log_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    int status_ = -1;
    std::string buffer_, log_;
};

// The session script's answer to a command: its "@ " lines, and whether it ended in "@ ok".
struct Answer {
    bool ok = false;
    std::string error;
    std::vector<std::string> lines;
};

class ArdourHost {
public:
    explicit ArdourHost(const std::map<std::string, std::string>& env)
        : child_({MORVISH_ARDOUR_LUA, MORVISH_ARDOUR_SCRIPT}, env) {}

    bool IsRunning() const { return child_.IsRunning(); }
    Answer Command(const std::string& command, std::chrono::seconds timeout = 60s) {
        Answer answer;
        if (!child_.Write(command)) {
            answer.error = "could not write to ardour7-lua";
            return answer;
        }
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (auto line = child_.ReadLine(deadline)) {
            if (!line->starts_with("@ "))
                continue;
            const std::string text = line->substr(2);
            if (text == "ok") {
                answer.ok = true;
                return answer;
            }
            if (text.starts_with("error")) {
                answer.error = text;
                return answer;
            }
            answer.lines.push_back(text);
        }
        answer.error = "no answer to '" + command + "'";
        return answer;
    }
    // Ends the tool the way a user does: quit, then its exit status.
    int Quit() {
        Command("quit", 30s);
        child_.CloseInput();
        while (child_.ReadLine(std::chrono::steady_clock::now() + 30s)) {
        }
        return child_.Wait(30s) ? child_.Status() : -1;
    }
    const std::string& Log() const { return child_.Log(); }

private:
    Child child_;
};

// A plugin parameter as Ardour shows it.
struct Shown {
    int index;
    bool automatable;
    double lower, upper, value;
    std::string name;
};

std::vector<Shown> ParseParams(const Answer& answer) {
    std::vector<Shown> shown;
    for (const auto& line : answer.lines) {
        if (!line.starts_with("param "))
            continue;
        std::istringstream in(line.substr(6));
        Shown s{};
        int automatable = 0;
        in >> s.index >> automatable >> s.lower >> s.upper >> s.value;
        in.ignore(1);
        std::getline(in, s.name);
        s.automatable = automatable != 0;
        shown.push_back(s);
    }
    return shown;
}

int IndexOf(const std::string& name) {
    const auto& all = PluginParameters::All();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name)
            return int(i);
    return -1;
}

// Our messages are the NRPN controllers; Ardour sends controllers 64, 123 and 121 (value 0)
// on every channel on its own when a session starts or ends.
bool IsOurs(const Message& m) {
    return m.size() == 3 && (m[0] & 0xF0) == 0xB0 &&
           (m[1] == Nrpn::ControllerMsb || m[1] == Nrpn::ControllerLsb ||
            m[1] == Nrpn::ControllerDataEntry);
}
bool IsArdours(const Message& m) {
    return m.size() == 3 && (m[0] & 0xF0) == 0xB0 && (m[1] == 64 || m[1] == 123 || m[1] == 121) &&
           m[2] == 0;
}

std::string Hex(const std::vector<Message>& messages) {
    std::string text;
    char b[4];
    for (const auto& m : messages) {
        for (auto byte : m) {
            std::snprintf(b, sizeof b, "%02x ", byte);
            text += b;
        }
        text += "| ";
    }
    return text;
}

std::vector<Message> Sequence(int channel, int msb, int lsb, int value) {
    std::vector<Message> out;
    for (const auto& m : Nrpn::Encode(channel, msb, lsb, value))
        out.push_back({m.status, m.data1, m.data2});
    return out;
}

// The whole sound as the instruments get it: every field in order, on its part's channel.
std::vector<Message> WholeSound(const std::vector<int>& values) {
    std::vector<Message> out;
    int field = 0;
    for (const auto& group : ParameterMap::groups()) {
        for (const auto& f : group.fields) {
            const int channelParameter = group.channelBox == ParameterMap::ChannelBox::Ea1Part1
                                             ? PluginParameters::ChannelEa1Part1
                                         : group.channelBox == ParameterMap::ChannelBox::Ea1Part2
                                             ? PluginParameters::ChannelEa1Part2
                                             : PluginParameters::ChannelEr1;
            const int items = int(ParameterMap::items(f.values).size());
            const auto s = Sequence(values[std::size_t(channelParameter)] - 1, group.msb, f.lsb,
                                    Nrpn::WireValue(values[std::size_t(field)], items));
            out.insert(out.end(), s.begin(), s.end());
            ++field;
        }
    }
    return out;
}

struct PluginFormat {
    std::string name;    // Ardour's plugin type
    std::string id;      // what Ardour finds it by
    bool allAutomatable; // a VST3 host may leave out what cannot be automated
};

class PluginInArdour : public JackTest {
protected:
    void SetUp() override {
        JackTest::SetUp();
        if (HasFatalFailure())
            return;
        char pattern[] = "/tmp/morvish-ardour-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        const fs::path home = root_ / "home";
        env_ = {{"HOME", home.string()},
                {"XDG_CONFIG_HOME", (home / ".config").string()},
                {"XDG_CACHE_HOME", (home / ".cache").string()},
                {"XDG_DATA_HOME", (home / ".local/share").string()},
                {"LV2_PATH", (root_ / "lv2").string()}};
        fs::create_directories(root_ / "lv2");
        fs::create_directories(home / ".vst3");
        // Each folder holds only the one bundle, so that neither format's search trips over
        // the other's.
        fs::create_directory_symlink(MORVISH_PLUGIN_DIR "/morvish-pad.lv2",
                                     root_ / "lv2" / "morvish-pad.lv2");
        fs::create_directory_symlink(MORVISH_PLUGIN_DIR "/morvish-pad.vst3",
                                     home / ".vst3" / "morvish-pad.vst3");
        instrument_ = MakeStandIn("instrument");
        ASSERT_TRUE(instrument_->IsValid()) << instrument_->Error();
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root_.empty())
            fs::remove_all(root_, ignored);
    }

    // Ardour's own plugin scanner, which writes the VST3's cache entry into the private home.
    void ScanVst3() {
        const fs::path scanner = MORVISH_ARDOUR_VST3_SCANNER;
        auto env = env_;
        env["LD_LIBRARY_PATH"] = scanner.parent_path().string();
        Child scan({scanner.string(), "-q", "-f", env_["HOME"] + "/.vst3/morvish-pad.vst3"}, env);
        ASSERT_TRUE(scan.IsRunning());
        scan.CloseInput();
        while (scan.ReadLine(std::chrono::steady_clock::now() + 30s)) {
        }
        ASSERT_TRUE(scan.Wait(30s));
        ASSERT_EQ(scan.Status(), 0) << scan.Log();
    }

    // Our messages among what reached the instrument since the last look; anything neither
    // ours nor Ardour's own goes to strangers_.
    std::vector<Message> NewOurs(bool consume) {
        const auto received = instrument_->Received();
        std::vector<Message> ours;
        for (std::size_t i = seen_; i < received.size(); ++i) {
            if (IsOurs(received[i]))
                ours.push_back(received[i]);
            else if (consume && !IsArdours(received[i]))
                strangers_.push_back(received[i]);
        }
        if (consume)
            seen_ = received.size();
        return ours;
    }
    // Waits until `count` of our messages have arrived, then a further 20 cycles (about
    // 0.1 s) for anything more, and returns them all.
    std::vector<Message> OursWhenThere(std::size_t count, std::chrono::seconds timeout = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (NewOurs(false).size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        const long mark = instrument_->Cycles();
        while (!instrument_->RanCyclesSince(mark, 20) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return NewOurs(true);
    }

    void CheckParameters(const std::vector<Shown>& shown, const std::vector<int>& values,
                         const PluginFormat& format) {
        const auto& all = PluginParameters::All();
        ASSERT_EQ(shown.size(), all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE("parameter " + std::to_string(i));
            EXPECT_EQ(shown[i].index, int(i));
            EXPECT_EQ(shown[i].name, all[i].name);
            EXPECT_EQ(shown[i].automatable, all[i].automatable || format.allAutomatable);
            EXPECT_EQ(shown[i].lower, all[i].minimum);
            EXPECT_EQ(shown[i].upper, all[i].maximum);
            EXPECT_EQ(shown[i].value, values[i]);
        }
    }

    // A new session with the plugin, a parameter set, saved, closed and loaded again.
    void RoundTrip(const PluginFormat& format) {
        ArdourHost ardour(env_);
        ASSERT_TRUE(ardour.IsRunning());
        const std::string dir = (root_ / "session").string();
        const std::string port = instrument_->InPortName();
        auto a = ardour.Command("start");
        ASSERT_TRUE(a.ok) << a.error << "\n" << ardour.Log();
        a = ardour.Command("new " + dir + " morvish " + format.name + " " + format.id);
        ASSERT_TRUE(a.ok) << a.error << "\n" << ardour.Log();
        a = ardour.Command("connect " + port);
        ASSERT_TRUE(a.ok) << a.error << "\n" << ardour.Log();
        const long connectedAt = instrument_->Cycles();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!instrument_->InConnectedForCycles(3, connectedAt) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(instrument_->InConnectedForCycles(3, connectedAt));

        std::vector<int> values;
        for (const auto& d : PluginParameters::All())
            values.push_back(d.standard);
        a = ardour.Command("params");
        ASSERT_TRUE(a.ok) << a.error;
        CheckParameters(ParseParams(a), values, format);
        // A plugin just added sends nothing.
        EXPECT_EQ(Hex(OursWhenThere(0, 1s)), "");

        // Set through the parameter's control, as automation does: exactly its sequence.
        const int cutoff = IndexOf("EA-1 Part 1 cutoff");
        ASSERT_GE(cutoff, 0);
        a = ardour.Command("set " + std::to_string(cutoff) + " 101");
        ASSERT_TRUE(a.ok) << a.error;
        values[std::size_t(cutoff)] = 101;
        EXPECT_EQ(Hex(OursWhenThere(3)), "b0 63 03 | b0 62 08 | b0 06 65 | ");

        // A field of another part, and a part's channel: the reload must bring both back.
        const int last = PluginParameters::FieldCount - 1;
        const int lastValue = PluginParameters::All()[std::size_t(last)].maximum;
        a = ardour.Command("set " + std::to_string(last) + " " + std::to_string(lastValue));
        ASSERT_TRUE(a.ok) << a.error;
        values[std::size_t(last)] = lastValue;
        const auto& lastGroup = ParameterMap::groups().back();
        const int items = int(ParameterMap::items(lastGroup.fields.back().values).size());
        EXPECT_EQ(Hex(OursWhenThere(3)),
                  Hex(Sequence(values[PluginParameters::ChannelEr1] - 1, lastGroup.msb,
                               lastGroup.fields.back().lsb, Nrpn::WireValue(lastValue, items))));
        a = ardour.Command("set " + std::to_string(PluginParameters::ChannelEa1Part1) + " 3");
        ASSERT_TRUE(a.ok) << a.error;
        values[PluginParameters::ChannelEa1Part1] = 3;
        // A channel sends nothing. The wait also lets the change reach the plugin: a VST3 gets
        // it in the next processing cycle, and a state saved before then still has the old value.
        EXPECT_EQ(Hex(OursWhenThere(0, 1s)), "") << "sent for a channel";

        a = ardour.Command("save");
        ASSERT_TRUE(a.ok) << a.error << "\n" << ardour.Log();
        a = ardour.Command("close");
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(Hex(OursWhenThere(0, 1s)), "") << "sent as the session closed";

        // Loaded again: the same values, and the whole sound sent once with them.
        const auto started = std::chrono::steady_clock::now();
        a = ardour.Command("load " + dir + " morvish");
        ASSERT_TRUE(a.ok) << a.error << "\n" << ardour.Log();
        a = ardour.Command("connected " + port);
        ASSERT_TRUE(a.ok && !a.lines.empty()) << a.error;
        EXPECT_EQ(a.lines[0], "connected 1") << "the session did not keep the connection";
        const auto expected = WholeSound(values);
        ASSERT_EQ(expected.size(), 3u * PluginParameters::FieldCount);
        const auto sent = OursWhenThere(expected.size());
        EXPECT_EQ(Hex(sent), Hex(expected));
        std::printf("loaded and sent the whole sound in %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - started)
                                               .count()));
        a = ardour.Command("params");
        ASSERT_TRUE(a.ok) << a.error;
        CheckParameters(ParseParams(a), values, format);

        a = ardour.Command("close");
        ASSERT_TRUE(a.ok) << a.error;
        EXPECT_EQ(Hex(OursWhenThere(0, 1s)), "") << "sent as the session closed";
        EXPECT_EQ(Hex(strangers_), "") << "messages neither ours nor Ardour's";
        EXPECT_EQ(ardour.Quit(), 0) << ardour.Log();
        if (HasFailure())
            std::printf("--- ardour7-lua ---\n%s\n", ardour.Log().c_str());
    }

    fs::path root_;
    std::map<std::string, std::string> env_;
    std::unique_ptr<StandInInstrument> instrument_;
    std::vector<Message> strangers_;
    std::size_t seen_ = 0; // messages of the instrument's looked at
};

TEST_F(PluginInArdour, Lv2ShowsItsParametersSendsWhatIsSetAndSendsTheSoundWhenTheSessionOpens) {
    RoundTrip({"LV2", "https://morvish.zolvane.example/plugins/morvish-pad", false});
}

TEST_F(PluginInArdour, Vst3ShowsItsParametersSendsWhatIsSetAndSendsTheSoundWhenTheSessionOpens) {
    if (std::string(MORVISH_ARDOUR_VST3_SCANNER).empty())
        GTEST_SKIP() << "Ardour's VST3 scanner (ardour-vst3-scanner) is not installed";
    ScanVst3();
    if (HasFatalFailure())
        return;
    RoundTrip({"VST3", "Morvish pad", true});
}

} // namespace
