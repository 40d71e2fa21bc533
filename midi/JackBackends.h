#pragma once

#include "MidiBackend.h"

#include <memory>
#include <string>
#include <vector>

class JackClient;
class JackSession;

// What both port kinds share: the devices listed so far, by which a device is found again
// on a new server, and the connection made to one of them.
class JackPortList {
protected:
    // flags: the JACK flag of the ports of other clients that this kind connects to.
    JackPortList(std::shared_ptr<JackSession> session, unsigned long flags);

    int count();
    std::string name(int index) const;
    // The name listed as `index`, listing the devices first when none are listed yet.
    std::string nameToOpen(int index);
    bool gone() const;
    // Open (on a device or for other programs) on a client whose server has gone.
    bool lostConnection() const { return gone() && (virtual_ || !connected_.empty()); }
    // The session's client, kept as the one the next connection is made on; null when no
    // server runs (the one kept before then stays).
    std::shared_ptr<JackClient> attach();

    std::shared_ptr<JackSession> session_;
    unsigned long flags_;
    std::vector<std::string> names_;
    std::shared_ptr<JackClient> client_; // the one connected_ was made on
    std::string connected_;              // full name of the device connected to, if any
    bool virtual_ = false;               // open for other programs, connected to nothing
};

class JackOutBackend : public IMidiOutBackend, JackPortList {
public:
    explicit JackOutBackend(std::shared_ptr<JackSession> session);
    ~JackOutBackend() override;
    int portCount() override { return count(); }
    std::string portName(int index) override { return name(index); }
    bool open(int index) override { return openByName(nameToOpen(index)); }
    // Connects "out" to the JACK port of that full name, in place of the one before.
    bool openByName(const std::string& port) override;
    // Leaves "out" unconnected, sending to whichever ports other programs connect to it.
    bool openVirtual() override;
    void close() override;
    // Never waits: throws MidiText::NotAccepting when the queue to JACK is full.
    void send(const unsigned char* bytes, std::size_t count) override;
    bool lost() const override { return lostConnection(); }
};

class JackInBackend : public IMidiInBackend, JackPortList {
public:
    explicit JackInBackend(std::shared_ptr<JackSession> session);
    ~JackInBackend() override;
    int portCount() override { return count(); }
    std::string portName(int index) override { return name(index); }
    bool open(int index, Callback callback) override {
        return openByName(nameToOpen(index), std::move(callback));
    }
    // Connects the JACK port of that full name to "in", in place of the one before; what
    // arrives is cut into messages afresh.
    bool openByName(const std::string& port, Callback callback) override;
    // Receives from whichever ports other programs connect to "in".
    bool openVirtual(Callback callback) override;
    void close() override;
    bool lost() const override { return lostConnection(); }
};
