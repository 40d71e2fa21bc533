#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/types.h>

// A private JACK server on the dummy driver, without real-time scheduling, so that tests can
// run the real MIDI transport on any machine. Starting it points every JACK client of this
// process (RtMidi's included) at it, and never at a server the user may have running.
class JackServer {
public:
    explicit JackServer(std::string name);
    ~JackServer(); // stops the server and waits for it
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // Starts jackd and waits until a client can connect; when that fails while no server runs
    // on the machine, clears what killed servers left behind and tries once more. On failure
    // returns false with the reason in error.
    bool Start(std::chrono::milliseconds timeout, std::string& error);
    void Stop();
    // Ends the server the way a crash does (SIGKILL): it neither tells its clients nor
    // cleans up after itself.
    void Kill();
    // Freezes the server (SIGSTOP) as a hung one would be, and lets it go on (SIGCONT).
    void Pause();
    void Resume();
    bool IsRunning() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    const std::string& Name() const { return name_; }
    // The command line used, for messages.
    std::string CommandLine() const;

    // The one server of this test program, started on first use and stopped at exit. Null
    // when it cannot be started; the reason is then in error. Under tests/jack/on-pipewire
    // (MORVISH_TEST_SERVER_PID set) it is the PipeWire started there: this process's libjack
    // is PipeWire's, the server is neither started nor stopped here, and Pause and Resume
    // freeze and thaw that process.
    static JackServer* Shared(std::string* error = nullptr);
    // True when the tests run on PipeWire's libjack (see Shared).
    static bool OnPipeWire();

private:
    bool StartOnce(std::chrono::milliseconds timeout, std::string& error);

    std::string name_;
    pid_t pid_ = -1;
    bool owned_ = true; // started by this object, and so stopped by it
};

// Base fixture for tests that need the shared server: fails the test when it cannot start.
class JackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
};
