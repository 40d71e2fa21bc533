#pragma once

#include "core/ParameterModel.h"
#include "session/Channels.h"
#include "session/EditorLink.h"
#include "session/PluginParameterNumbers.h"
#include "session/SessionPorts.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class EditSession;

// An editing session bound to a plugin's host parameters through the editor link, in place of
// MIDI ports: the plugin, not the window, sends to the instruments.
//
// What the host says moves the session: a field's value is set as the host's (no undo step,
// nothing sent back), a channel parameter sets its part's channel. What the window does goes
// to the host as parameter changes: a user's edit of a field (a drag, a keypad step) is one
// gesture, "begin I" before its first value, "set I V" for each, "end I" when the edit
// closes; a program command's values (a group command, a recall, undo, Mutate) are gathered
// and sent when the command is over, each field that ended up changed as a gesture of its own,
// so that a host recording automation in touch mode records every field the command moved.
//
// A value the host sends back for one the window set (a host echoes what it was told) is
// recognised and passed over: it would move a field back under a drag.
class PluginBinding : public QObject {
    Q_OBJECT
public:
    // The plugin's parameter numbers (session/PluginParameterNumbers.h).
    static constexpr int FieldCount = PluginParameterNumbers::FieldCount;
    static constexpr int ChannelEa1Part1 = PluginParameterNumbers::ChannelEa1Part1;
    static constexpr int ChannelEr1 = PluginParameterNumbers::ChannelEr1;
    static constexpr int SendOnOpen = PluginParameterNumbers::SendOnOpen;
    static constexpr int SendAllTrigger = PluginParameterNumbers::SendAll;
    static constexpr int DinSpeed = PluginParameterNumbers::DinSpeed;
    static constexpr int ParameterCount = PluginParameterNumbers::Count;
    static_assert(FieldCount == ParameterModel::Count);
    // How long a value set is expected back from the host as its echo.
    static constexpr std::int64_t EchoMs = 1000;
    static constexpr std::size_t EchoesKept = 256;

    using Send = std::function<void(const EditorLink::Message& message)>;

    PluginBinding(EditSession& session, Send send, const SessionPorts::Clock& clock,
                  QObject* parent = nullptr);

    // A message from the plugin. "quit" is told by quitAsked; what the window never hears
    // from the plugin is passed over.
    void Take(const EditorLink::Message& message);

    // Sends the program's changes gathered so far. Runs by itself once the event loop turns
    // after a change; before a user's edit is sent, and when the window closes.
    void Flush();

    // Before the link closes: sends what waits, and the end of a user's edit still open, so
    // that the host is left with no gesture begun.
    void Finish();
    // The link is gone: nothing more is sent.
    void Unlink() { send_ = nullptr; }

    // The last value of a parameter the host holds as far as the window knows; -1 before the
    // host told it.
    int HostValue(int index) const;

    // The name of the sound in the plugin's state: the patch it was recalled from, or empty.
    QString SoundName() const { return soundName_; }
    // A patch was recalled: its name goes into the plugin's state.
    void SetSoundName(const QString& name);

    // One of the plugin's own switches (SendOnOpen, DinSpeed) set by the user: one gesture.
    void SetSwitch(int index, bool on);
    // Asks the plugin to send the whole sound (its trigger parameter).
    void SendAll();

signals:
    void quitAsked();
    // The host's value of a parameter the session does not hold (SendOnOpen, DinSpeed).
    void switchChanged(int index, bool on);
    // The state the host loaded named this sound.
    void soundNameChanged(const QString& name);

private:
    void hostValue(int index, int value);
    void hostState(const std::string& key, const std::string& text);
    void changed(int field, ChangeOrigin origin);
    void editClosed(int field);
    void channelChanged(Channels::Part part, int index);
    void gesture(int index, int value);
    void out(EditorLink::Kind kind, int index, int value = 0);
    void set(int index, int value);
    bool isEcho(int index, int value);
    void scheduleFlush();

    EditSession& session_;
    ParameterModel& model_;
    Send send_;
    const SessionPorts::Clock& clock_;
    std::array<int, ParameterCount> host_{};
    struct Sent {
        int value;
        std::int64_t atMs;
    };
    // Per parameter: the values set and not yet heard back, oldest first.
    std::array<std::deque<Sent>, ParameterCount> sent_;
    // The program's changed fields waiting for Flush, in the order first changed.
    std::vector<int> pending_;
    bool flushScheduled_ = false;
    int gesture_ = ParameterModel::None; // the field of the user's edit sent as begun
    bool takingHost_ = false;            // while the host's value is being applied
    QString soundName_;
};
