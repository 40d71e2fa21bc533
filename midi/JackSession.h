#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class JackClient;

// Hands out the program's one JACK client to the ports. When the server the client was on
// has gone, the next port that asks gets a new client on the server running then.
class JackSession {
public:
    // An input-only session's clients have no "out" port.
    explicit JackSession(std::string clientName, bool inputOnly = false);

    // The client on the running server, made when there is none yet; null when no server
    // runs.
    std::shared_ptr<JackClient> client();
    // The name the server gave the client running now; empty when there is none.
    std::string clientName();
    // Passed to every client, those made later included (see JackClient).
    void setPortsChangedHandler(std::function<void()> handler);
    // False when the last call of client() found no server.
    bool reached() const { return reached_.load(std::memory_order_relaxed); }

private:
    std::string clientName_;
    bool inputOnly_;
    std::atomic<bool> reached_{true};
    std::mutex mutex_;
    std::shared_ptr<JackClient> current_;
    std::function<void()> portsChanged_;
};
