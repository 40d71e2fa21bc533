// The LV2 plugin in a real LV2 host: console jalv on a private JACK server, its MIDI out to a
// stand-in instrument and the stand-in's out to its MIDI in, driven through jalv's stdin; and
// a project saved by a small host of ours on liblilv (lilv_state_host), opened by jalv.
//
// jalv runs with a gate of ours loaded (jack_start_gate.c) that holds its process callback
// until the test has connected it, so that the plugin's first blocks are seen too.
#include "jack/JackServer.h"
#include "jack/StandInInstrument.h"

#include "core/Nrpn.h"
#include "core/ParameterMap.h"
#include "plugin/PluginParameters.h"

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;
namespace fs = std::filesystem;

constexpr const char* PluginUri = "https://morvish.zolvane.example/plugins/morvish-pad";
constexpr double SampleRate = 48000;

// A field as the program's tables describe it.
struct Field {
    std::string symbol;
    int channelParameter;
    int msb, lsb, items, standard;
};

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> all;
        const auto& parameters = PluginParameters::All();
        for (const auto& group : ParameterMap::groups()) {
            const int channel = group.channelBox == ParameterMap::ChannelBox::Ea1Part1
                                    ? PluginParameters::ChannelEa1Part1
                                : group.channelBox == ParameterMap::ChannelBox::Ea1Part2
                                    ? PluginParameters::ChannelEa1Part2
                                    : PluginParameters::ChannelEr1;
            for (const auto& f : group.fields) {
                const auto& p = parameters[all.size()];
                all.push_back({p.symbol, channel, group.msb, f.lsb,
                               static_cast<int>(ParameterMap::items(f.values).size()),
                               ParameterMap::layoutValue(f)});
            }
        }
        return all;
    }();
    return fields;
}

const std::string& SymbolOf(int parameter) {
    return PluginParameters::All()[std::size_t(parameter)].symbol;
}

// The three messages a field at `position` goes out as, on channel 1..16.
std::vector<Message> SequenceOf(const Field& field, int position, int channel) {
    std::vector<Message> messages;
    for (const auto& m :
         Nrpn::Encode(channel - 1, field.msb, field.lsb, Nrpn::WireValue(position, field.items)))
        messages.push_back({m.status, m.data1, m.data2});
    return messages;
}

// The whole sound in field order, each field at values[symbol] or its default, on the channels
// in values (or their defaults).
std::vector<Message> WholeSound(const std::map<std::string, int>& values = {}) {
    auto valueOf = [&](const std::string& symbol, int standard) {
        const auto it = values.find(symbol);
        return it == values.end() ? standard : it->second;
    };
    std::vector<Message> all;
    for (const auto& f : Fields()) {
        const int channel =
            valueOf(SymbolOf(f.channelParameter),
                    PluginParameters::All()[std::size_t(f.channelParameter)].standard);
        for (auto& m : SequenceOf(f, valueOf(f.symbol, f.standard), channel))
            all.push_back(std::move(m));
    }
    return all;
}

std::string Hex(const std::vector<Message>& messages) {
    std::ostringstream text;
    for (const auto& m : messages) {
        for (const auto b : m) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x", b);
            text << byte;
        }
        text << ' ';
    }
    return text.str();
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A JACK client of the test's own, to find and connect the host's ports.
class Patchbay {
public:
    Patchbay() {
        jack_status_t status;
        client_ = jack_client_open("lv2-patchbay", JackNoStartServer, &status);
    }
    ~Patchbay() {
        if (client_)
            jack_client_close(client_);
    }
    bool IsValid() const { return client_ != nullptr; }
    bool WaitForPort(const std::string& name, std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!jack_port_by_name(client_, name.c_str())) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    bool Connect(const std::string& from, const std::string& to) const {
        return jack_connect(client_, from.c_str(), to.c_str()) == 0;
    }

private:
    jack_client_t* client_ = nullptr;
};

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "morvish-lv2-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Console jalv as a child process: its stdin is ours, its stdout and stderr go to a log.
class Jalv {
public:
    Jalv(const std::string& name, const std::vector<std::string>& arguments, const fs::path& folder)
        : name_(name), log_(folder / (name + ".log")), gate_(folder / (name + ".go")) {
        int input[2];
        if (pipe(input) != 0)
            return;
        std::vector<std::string> args{MORVISH_JALV, "-x", "-n", name};
        args.insert(args.end(), arguments.begin(), arguments.end());
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(input[0], STDIN_FILENO);
            close(input[0]);
            close(input[1]);
            std::FILE* log = std::fopen(log_.c_str(), "w");
            if (log) {
                dup2(fileno(log), STDOUT_FILENO);
                dup2(fileno(log), STDERR_FILENO);
            }
            setenv("LV2_PATH", MORVISH_LV2_PATH, 1);
            setenv("LD_PRELOAD", MORVISH_JACK_GATE_LIBRARY, 1);
            setenv("MORVISH_JACK_GATE", gate_.c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        if (pid < 0) {
            close(input[1]);
            return;
        }
        pid_ = pid;
        stdin_ = input[1];
    }
    ~Jalv() { Stop(); }
    Jalv(const Jalv&) = delete;
    Jalv& operator=(const Jalv&) = delete;

    bool IsRunning() const { return pid_ > 0; }
    std::string InPort() const { return name_ + ":lv2_events_in"; }
    std::string OutPort() const { return name_ + ":lv2_events_out"; }
    // From now on jalv's process callback runs.
    void Go() const { std::ofstream{gate_}; }
    bool Command(const std::string& line) const {
        const std::string text = line + "\n";
        return stdin_ >= 0 && write(stdin_, text.data(), text.size()) == ssize_t(text.size());
    }
    std::string Log() const { return ReadFile(log_); }
    // Ends jalv as a user at its console does (end of input), or kills it when it hangs.
    void Stop() {
        if (stdin_ >= 0)
            close(stdin_);
        stdin_ = -1;
        if (pid_ <= 0)
            return;
        for (int i = 0; i < 500; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(10ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    std::string name_;
    fs::path log_, gate_;
    pid_t pid_ = -1;
    int stdin_ = -1;
};

class Lv2Host : public JackTest {
protected:
    void SetUp() override {
        JackTest::SetUp();
        if (HasFatalFailure())
            return;
        instrument = MakeStandIn("instrument");
        ASSERT_TRUE(instrument->IsValid()) << instrument->Error();
        ASSERT_TRUE(patchbay.IsValid());
        ASSERT_FALSE(folder.Path().empty());
    }
    void TearDown() override {
        if (jalv && HasFailure())
            std::printf("--- jalv's output ---\n%s\n", jalv->Log().c_str());
        jalv.reset();
    }

    // Starts jalv, connects it both ways to the stand-in and lets it run.
    void StartJalv(const std::vector<std::string>& arguments) {
        static int runs = 0;
        jalv = std::make_unique<Jalv>("jalv" + std::to_string(++runs), arguments, folder.Path());
        ASSERT_TRUE(jalv->IsRunning());
        ASSERT_TRUE(patchbay.WaitForPort(jalv->OutPort(), 15s)) << jalv->Log();
        ASSERT_TRUE(patchbay.WaitForPort(jalv->InPort(), 5s)) << jalv->Log();
        // The ports are there before jalv is active, and JACK connects only active clients.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!patchbay.Connect(jalv->OutPort(), instrument->InPortName()) ||
               !patchbay.Connect(instrument->OutPortName(), jalv->InPort())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << jalv->Log();
            std::this_thread::sleep_for(5ms);
        }
        const long connectedAt = instrument->Cycles();
        while (!instrument->ConnectedForCycles(3, connectedAt)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(2ms);
        }
        jalv->Go();
    }

    // What reached the stand-in once nothing more came for a while.
    std::vector<Message> ReceivedWhenQuiet(std::chrono::milliseconds quiet = 300ms) const {
        std::size_t count = instrument->Received().size();
        for (;;) {
            std::this_thread::sleep_for(quiet);
            const std::size_t now = instrument->Received().size();
            if (now == count)
                return instrument->Received();
            count = now;
        }
    }

    // Sets a parameter by its symbol and waits for the field's three messages.
    void SetAndExpect(const std::string& symbol, int value, const std::vector<Message>& expected) {
        const std::size_t before = instrument->Received().size();
        ASSERT_TRUE(jalv->Command("set " + symbol + " " + std::to_string(value)));
        ASSERT_TRUE(instrument->WaitForReceived(before + expected.size(), 3s))
            << symbol << " = " << value << ": nothing arrived";
        const auto all = instrument->Received();
        const std::vector<Message> got(all.begin() + long(before), all.end());
        EXPECT_EQ(Hex(got), Hex(expected)) << symbol << " = " << value;
    }

    // Saves a project with our liblilv host: the plugin with these port values.
    void SaveState(const fs::path& into, const std::vector<std::string>& settings) const {
        std::string command = std::string("LV2_PATH='") + MORVISH_LV2_PATH + "' '" +
                              MORVISH_STATE_HOST + "' '" + PluginUri + "' '" + into.string() + "'";
        for (const auto& s : settings)
            command += " '" + s + "'";
        const fs::path out = folder.Path() / "state-host.log";
        command += " > '" + out.string() + "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(out);
        // Setting the ports and running the first block sends nothing.
        EXPECT_NE(ReadFile(out).find("messages sent: 0"), std::string::npos) << ReadFile(out);
        ASSERT_TRUE(fs::exists(into / "state.ttl"));
    }

    std::unique_ptr<StandInInstrument> instrument;
    Patchbay patchbay;
    TempFolder folder;
    std::unique_ptr<Jalv> jalv;
};

// Starting sends nothing; then every field set by its symbol gives exactly its sequence, and a
// part's new channel carries the sequences that follow.
TEST_F(Lv2Host, JalvSendsEachFieldAsItsSequenceAndNothingAtStart) {
    ASSERT_NO_FATAL_FAILURE(StartJalv({PluginUri}));
    EXPECT_EQ(Hex(ReceivedWhenQuiet(500ms)), "");

    const auto& parameters = PluginParameters::All();
    for (const auto& f : Fields()) {
        const int value = (f.standard + std::max(1, f.items / 2)) % f.items;
        const int channel = parameters[std::size_t(f.channelParameter)].standard;
        ASSERT_NO_FATAL_FAILURE(SetAndExpect(f.symbol, value, SequenceOf(f, value, channel)));
    }
    EXPECT_EQ(ReceivedWhenQuiet().size(), 3 * Fields().size());

    // The channels move; a channel alone sends nothing.
    instrument->ClearReceived();
    const std::map<int, int> channels{{PluginParameters::ChannelEa1Part1, 5},
                                      {PluginParameters::ChannelEa1Part2, 6},
                                      {PluginParameters::ChannelEr1, 11}};
    for (const auto& [parameter, channel] : channels)
        ASSERT_TRUE(jalv->Command("set " + SymbolOf(parameter) + " " + std::to_string(channel)));
    EXPECT_EQ(Hex(ReceivedWhenQuiet()), "");
    for (const auto& f : Fields())
        ASSERT_NO_FATAL_FAILURE(SetAndExpect(
            f.symbol, f.standard, SequenceOf(f, f.standard, channels.at(f.channelParameter))));
}

// The track's notes pass through; an instrument's own NRPN sequence for a field goes no further
// and moves the plugin's value, which the next whole sound carries.
TEST_F(Lv2Host, JalvPassesNotesAndTakesTheInstrumentsChanges) {
    ASSERT_NO_FATAL_FAILURE(StartJalv({PluginUri}));
    ASSERT_EQ(Hex(ReceivedWhenQuiet()), "");

    const std::vector<Message> notes{{0x90, 60, 100}, {0x80, 60, 0}};
    for (const auto& m : notes)
        ASSERT_TRUE(instrument->Send(m));
    ASSERT_TRUE(instrument->WaitForReceived(2, 3s));
    EXPECT_EQ(Hex(ReceivedWhenQuiet()), Hex(notes));

    // EA-1 Part 1's cutoff moved on the instrument, on Part 1's channel.
    const auto field = std::find_if(Fields().begin(), Fields().end(), [](const Field& f) {
        return f.symbol == "ea_1_part_1_cutoff";
    });
    ASSERT_NE(field, Fields().end());
    const int moved = field->standard == 42 ? 43 : 42;
    instrument->ClearReceived();
    for (const auto& m : SequenceOf(*field, moved, 1))
        ASSERT_TRUE(instrument->Send(m));
    ASSERT_TRUE(instrument->WaitUntilSent(1s));
    EXPECT_EQ(Hex(ReceivedWhenQuiet()), "");

    // Console jalv has no way to show a value the plugin moved (it offers no control-port change
    // requests): the plugin's own value shows in the whole sound it sends.
    ASSERT_TRUE(jalv->Command("set " + SymbolOf(PluginParameters::SendAll) + " 1"));
    ASSERT_TRUE(instrument->WaitForReceived(3 * Fields().size(), 3s));
    EXPECT_EQ(Hex(ReceivedWhenQuiet()), Hex(WholeSound({{field->symbol, moved}})));
}

// With DIN speed on, a whole sound goes out spread over about 343 ms, never faster than the
// cable carries it.
TEST_F(Lv2Host, JalvPacesTheWholeSoundAtDinSpeed) {
    ASSERT_NO_FATAL_FAILURE(StartJalv({PluginUri}));
    ASSERT_TRUE(jalv->Command("set " + SymbolOf(PluginParameters::DinSpeed) + " 1"));
    ASSERT_EQ(Hex(ReceivedWhenQuiet()), "");
    ASSERT_TRUE(jalv->Command("set " + SymbolOf(PluginParameters::SendAll) + " 1"));
    ASSERT_TRUE(instrument->WaitForReceived(3 * Fields().size(), 5s));
    EXPECT_EQ(Hex(ReceivedWhenQuiet()), Hex(WholeSound()));

    const auto frames = instrument->ReceivedFrames();
    ASSERT_EQ(frames.size(), 3 * Fields().size());
    const double spread = double(frames.back() - frames.front()) / SampleRate;
    std::printf("whole sound at DIN speed: %.1f ms from first to last message\n", spread * 1000);
    EXPECT_GT(spread, 0.250);
    // 100 ms of cable carry 305 bytes; a sequence that starts near a block's end has its last
    // messages pressed into the block's last frame (it is never split), two messages more.
    const auto window = static_cast<jack_nframes_t>(0.1 * SampleRate);
    std::size_t most = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::size_t bytes = 0;
        for (std::size_t j = i; j < frames.size() && frames[j] - frames[i] < window; ++j)
            bytes += 3;
        most = std::max(most, bytes);
    }
    std::printf("most bytes in 100 ms: %zu\n", most);
    EXPECT_LE(most, 313u);
}

// A saved project opened by jalv sends its whole sound once, with the saved values; with
// "Send the sound when the project opens" saved off, it sends nothing.
TEST_F(Lv2Host, JalvOpeningASavedStateSendsTheSavedSoundOnce) {
    const std::map<std::string, int> saved{{"ea_1_part_1_cutoff", 42},
                                           {"ea_1_part_2_level", 3},
                                           {"er_1_synth_1_pitch", 7},
                                           {SymbolOf(PluginParameters::ChannelEa1Part2), 4},
                                           {SymbolOf(PluginParameters::ChannelEr1), 12}};
    std::vector<std::string> settings;
    for (const auto& [symbol, value] : saved)
        settings.push_back(symbol + "=" + std::to_string(value));
    const fs::path state = folder.Path() / "project";
    ASSERT_NO_FATAL_FAILURE(SaveState(state, settings));
    const std::string text = ReadFile(state / "state.ttl");
    EXPECT_NE(text.find("Morvish pad plugin state 1"), std::string::npos) << text;

    ASSERT_NO_FATAL_FAILURE(StartJalv({"-l", state.string()}));
    ASSERT_TRUE(instrument->WaitForReceived(3 * Fields().size(), 5s)) << jalv->Log();
    EXPECT_EQ(Hex(ReceivedWhenQuiet(500ms)), Hex(WholeSound(saved)));
}

TEST_F(Lv2Host, JalvOpeningAStateSavedWithSendOnOpenOffSendsNothing) {
    const fs::path state = folder.Path() / "project";
    ASSERT_NO_FATAL_FAILURE(
        SaveState(state, {"ea_1_part_1_cutoff=42", SymbolOf(PluginParameters::SendOnOpen) + "=0"}));
    ASSERT_NO_FATAL_FAILURE(StartJalv({"-l", state.string()}));
    EXPECT_EQ(Hex(ReceivedWhenQuiet(500ms)), "");
    // It runs, with the saved value in place: a change of another field sends only that one.
    const auto& cutoff = *std::find_if(Fields().begin(), Fields().end(), [](const Field& f) {
        return f.symbol == "ea_1_part_1_cutoff";
    });
    ASSERT_NO_FATAL_FAILURE(SetAndExpect(cutoff.symbol, 41, SequenceOf(cutoff, 41, 1)));
    EXPECT_EQ(ReceivedWhenQuiet().size(), 3u);
}

// A state file edited by hand, damaged or from a later version still opens and sends the
// saved parameter values.
TEST_F(Lv2Host, JalvOpensADamagedOrLaterStateWithItsValues) {
    const std::map<std::string, int> saved{{"ea_1_part_1_cutoff", 42}, {"er_1_synth_2_pan", 9}};
    const std::vector<std::pair<std::string, std::string>> texts{
        {"damaged", "Morvish pad plugin st\\u0007te ?\\n=\\n\\nsound"},
        {"later", "Morvish pad plugin state 9\\nsound=Later\\ncolour=blue\\n"},
    };
    for (const auto& [what, replacement] : texts) {
        SCOPED_TRACE(what);
        const fs::path state = folder.Path() / what;
        ASSERT_NO_FATAL_FAILURE(SaveState(state, {"ea_1_part_1_cutoff=42", "er_1_synth_2_pan=9"}));
        std::string text = ReadFile(state / "state.ttl");
        const auto start = text.find("Morvish pad plugin state 1");
        ASSERT_NE(start, std::string::npos) << text;
        const auto end = text.find('"', start);
        ASSERT_NE(end, std::string::npos) << text;
        text.replace(start, end - start, replacement);
        std::ofstream(state / "state.ttl") << text;

        instrument->ClearReceived();
        ASSERT_NO_FATAL_FAILURE(StartJalv({"-l", state.string()}));
        ASSERT_TRUE(instrument->WaitForReceived(3 * Fields().size(), 5s)) << jalv->Log();
        EXPECT_EQ(Hex(ReceivedWhenQuiet(500ms)), Hex(WholeSound(saved)));
        jalv.reset();
    }
}

} // namespace
