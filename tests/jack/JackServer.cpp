#include "JackServer.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* JackdPath = "jackd";

std::vector<std::string> arguments(const std::string& name) {
    // Dummy driver: no sound card needed. 256 frames at 48 kHz gives a cycle every 5.3 ms.
    return {JackdPath, "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"};
}

void quietJackErrors(const char*) {}
void printJackErrors(const char* text) {
    std::fprintf(stderr, "jack: %s\n", text);
}

bool anyJackdRunning() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        // "pid (comm) state ...": a zombie no longer uses the registry.
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!stat || !std::getline(stat, line))
            continue;
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size())
            continue;
        if (line.compare(open + 1, close - open - 1, "jackd") == 0 && line[close + 2] != 'Z')
            return true;
    }
    return false;
}

// JACK keeps a registry of servers in shared memory with room for eight. A server that was
// killed (by hand, or a test run that was itself killed) keeps its slot, and once eight are
// taken no server of a new name starts. With no server running at all, nothing uses the
// registry and the files can go; JACK makes them afresh.
bool clearStaleRegistry() {
    if (anyJackdRunning())
        return false;
    std::error_code ignored;
    bool removed = false;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("jack_", 0) == 0 || name.rfind("jack-", 0) == 0)
            removed = std::filesystem::remove(entry.path(), ignored) || removed;
    }
    return removed;
}

} // namespace

JackServer::JackServer(std::string name) : name_(std::move(name)) {}

JackServer::~JackServer() {
    Stop();
}

std::string JackServer::CommandLine() const {
    std::string line;
    for (const auto& a : arguments(name_))
        line += (line.empty() ? "" : " ") + a;
    return line;
}

bool JackServer::Start(std::chrono::milliseconds timeout, std::string& error) {
    if (pid_ > 0)
        return true;
    if (StartOnce(timeout, error))
        return true;
    std::string again;
    if (!clearStaleRegistry() || !StartOnce(timeout, again))
        return false;
    error.clear();
    return true;
}

bool JackServer::StartOnce(std::chrono::milliseconds timeout, std::string& error) {
    // Clients of this process must neither start a server of their own nor find another one.
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);

    const auto args = arguments(name_);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The server goes when the test program goes, even when it crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!std::getenv("MORVISH_JACKD_VERBOSE")) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;

    // Waiting: the server accepts clients once it has set up its driver.
    jack_set_error_function(quietJackErrors);
    jack_set_info_function(quietJackErrors);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool up = false;
    while (!up) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error = CommandLine() + " exited with status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                    (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? " (jackd not found)" : "");
            break;
        }
        jack_status_t status2;
        if (jack_client_t* probe =
                jack_client_open("probe", JackOptions(JackNoStartServer | JackServerName), &status2,
                                 name_.c_str())) {
            jack_client_close(probe);
            up = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error = CommandLine() + " did not accept clients in time";
            Stop();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    jack_set_error_function(printJackErrors);
    jack_set_info_function(quietJackErrors);
    return up;
}

void JackServer::Stop() {
    if (pid_ <= 0)
        return;
    if (!owned_) {
        pid_ = -1;
        return;
    }
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void JackServer::Kill() {
    if (pid_ <= 0 || !owned_)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void JackServer::Pause() {
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
}

void JackServer::Resume() {
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

bool JackServer::OnPipeWire() {
    return std::getenv("MORVISH_TEST_SERVER_PID") != nullptr;
}

JackServer* JackServer::Shared(std::string* error) {
    static std::string failure;
    static std::unique_ptr<JackServer> server = [] {
        if (const char* pid = std::getenv("MORVISH_TEST_SERVER_PID")) {
            auto s = std::make_unique<JackServer>("pipewire");
            s->pid_ = static_cast<pid_t>(std::atoi(pid));
            s->owned_ = false;
            setenv("JACK_NO_START_SERVER", "1", 1);
            jack_set_error_function(printJackErrors);
            jack_set_info_function(quietJackErrors);
            if (s->pid_ <= 0) {
                failure = "MORVISH_TEST_SERVER_PID does not name a process";
                s.reset();
            }
            return s;
        }
        auto s = std::make_unique<JackServer>("morvish-test-" + std::to_string(getpid()));
        if (!s->Start(std::chrono::seconds(10), failure))
            s.reset();
        return s;
    }();
    if (!server && error)
        *error = failure;
    return server.get();
}

void JackTest::SetUpTestSuite() {
    JackServer::Shared();
}

void JackTest::SetUp() {
    std::string error;
    if (!JackServer::Shared(&error))
        FAIL() << "no JACK server: " << error;
}
