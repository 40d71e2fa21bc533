/*
 * Carries parameter changes both ways between the session and the plugin's host. Take applies host
 * values to the model or the channels, with takingHost_ raised so that the resulting signals send
 * nothing back. Changes made in the window arrive by signal: program changes wait in pending_ for
 * Flush, while a user's edit flushes them and then goes out at once between a begin and an end.
 * Each parameter value sent passes through set, which records it in host_ and, but for the
 * trigger, in sent_, where isEcho looks for the host's repeats.
 */
#include "session/PluginBinding.h"

#include "session/EditSession.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

using EditorLink::Kind;
using Part = Channels::Part;

constexpr std::array<Part, 3> ChannelParts{Part::Ea1Part1, Part::Ea1Part2, Part::Er1};

int channelParameter(Part part) {
    for (std::size_t k = 0; k < ChannelParts.size(); ++k)
        if (ChannelParts[k] == part)
            return PluginBinding::ChannelEa1Part1 + int(k);
    return PluginBinding::ChannelEa1Part1;
}

} // namespace

PluginBinding::PluginBinding(EditSession& session, Send send, const SessionPorts::Clock& clock,
                             QObject* parent)
    : QObject(parent), session_(session), model_(session.Model()), send_(std::move(send)),
      clock_(clock) {
    // Left at 0, an entry would look to Flush like a value the host already has, and a field that
    // became 0 would not be sent.
    host_.fill(-1);
    connect(&model_, &ParameterModel::valueChanged, this,
            [this](int field, int, int, ChangeOrigin origin) { changed(field, origin); });
    connect(&model_, &ParameterModel::editClosed, this, &PluginBinding::editClosed);
    connect(&session_.PartChannels(), &Channels::changed, this, &PluginBinding::channelChanged);
}

void PluginBinding::Take(const EditorLink::Message& message) {
    switch (message.kind) {
    case Kind::Value:
        hostValue(message.index, message.value);
        break;
    case Kind::State:
        hostState(message.key, message.text);
        break;
    case Kind::Quit:
        Finish();
        emit quitAsked();
        break;
    default:
        break; // the window's own messages: never sent to it
    }
}

int PluginBinding::HostValue(int index) const {
    return index >= 0 && index < ParameterCount ? host_[std::size_t(index)] : -1;
}

void PluginBinding::hostValue(int index, int value) {
    if (index < 0 || index >= ParameterCount || isEcho(index, value))
        return;
    host_[std::size_t(index)] = value;
    // channelChanged gets no origin with its signal, so this flag is what tells it that the change
    // came from the host.
    takingHost_ = true;
    if (index < FieldCount) {
        // Pending program changes of this field are the host's to decide now.
        std::erase(pending_, index);
        model_.set(index, value, ChangeOrigin::Host);
    } else if (index <= ChannelEr1) {
        // The host counts channels from 1: index 117 with value 5 gives the second part channel
        // index 4. channelChanged adds the 1 again.
        session_.PartChannels().set(ChannelParts[std::size_t(index - ChannelEa1Part1)], value - 1);
    } else if (index == SendOnOpen || index == DinSpeed) {
        emit switchChanged(index, value != 0);
    }
    takingHost_ = false;
}

bool PluginBinding::isEcho(int index, int value) {
    auto& sent = sent_[std::size_t(index)];
    const std::int64_t now = clock_.NowMs();
    while (!sent.empty() && now - sent.front().atMs > EchoMs)
        sent.pop_front();
    // With 10, 20 and 30 sent, hearing 20 drops 10 and 20 and keeps 30 waiting. Hearing 25 matches
    // none, counts as the host's own and clears the list.
    const auto at =
        std::find_if(sent.begin(), sent.end(), [value](const Sent& s) { return s.value == value; });
    if (at == sent.end()) {
        // The host's own value: whatever was set before it is no longer to be heard back.
        sent.clear();
        return false;
    }
    // The host may pass over values that came quickly; those before it are not coming.
    sent.erase(sent.begin(), at + 1);
    return true;
}

void PluginBinding::hostState(const std::string& key, const std::string& text) {
    if (key != EditorLink::SoundStateKey)
        return;
    const QString name = QString::fromStdString(text);
    if (name == soundName_)
        return;
    soundName_ = name;
    emit soundNameChanged(name);
}

void PluginBinding::SetSoundName(const QString& name) {
    // A name is one line of the state.
    QString line = name;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    soundName_ = line;
    EditorLink::Message m;
    m.kind = Kind::State;
    m.key = EditorLink::SoundStateKey;
    m.text = line.toStdString();
    if (send_)
        send_(m);
}

void PluginBinding::SetSwitch(int index, bool on) {
    if (index != SendOnOpen && index != DinSpeed)
        return;
    Flush();
    gesture(index, on ? 1 : 0);
}

void PluginBinding::SendAll() {
    Flush();
    set(SendAllTrigger, 1);
}

void PluginBinding::changed(int field, ChangeOrigin origin) {
    if (FromOutside(origin) || takingHost_)
        return;
    if (origin == ChangeOrigin::Program) {
        if (std::find(pending_.begin(), pending_.end(), field) == pending_.end())
            pending_.push_back(field);
        scheduleFlush();
        return;
    }
    // The user's: what a command left waiting goes first, so the host hears it in order.
    Flush();
    if (model_.openEdit() != field) {
        // A change that is a step of its own (a screen reader's setting).
        gesture(field, model_.value(field));
        return;
    }
    // Begin goes out with the first value of an edit, not when the edit opens. If another field's
    // gesture is still open, it is ended first.
    if (gesture_ != field) {
        if (gesture_ != ParameterModel::None)
            out(Kind::End, gesture_);
        gesture_ = field;
        out(Kind::Begin, field);
    }
    set(field, model_.value(field));
}

void PluginBinding::editClosed(int field) {
    // An edit closed without a value sent for it had no begin, so it gets no end either.
    if (gesture_ != field)
        return;
    gesture_ = ParameterModel::None;
    out(Kind::End, field);
}

void PluginBinding::channelChanged(Part part, int index) {
    if (takingHost_)
        return;
    Flush();
    // A part without a channel sends on the first.
    gesture(channelParameter(part), std::clamp(index, 0, 15) + 1);
}

void PluginBinding::Flush() {
    flushScheduled_ = false;
    // The list is taken out before anything is sent, so fields changed meanwhile gather in a fresh
    // one. A field moved from 64 to 70 and back before this runs equals host_ again and sends
    // nothing.
    for (const int field : std::exchange(pending_, {})) {
        const int value = model_.value(field);
        if (value != host_[std::size_t(field)])
            gesture(field, value);
    }
}

void PluginBinding::Finish() {
    Flush();
    // The field is cleared before the send, so a later editClosed for it does not send a second
    // end.
    if (gesture_ != ParameterModel::None)
        out(Kind::End, std::exchange(gesture_, ParameterModel::None));
}

void PluginBinding::scheduleFlush() {
    // A raised flag means a timer is already waiting, so one serves the whole batch. Flush lowers
    // it, and a timer that finds it lowered does nothing.
    if (std::exchange(flushScheduled_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (flushScheduled_)
            Flush();
    });
}

void PluginBinding::gesture(int index, int value) {
    out(Kind::Begin, index);
    set(index, value);
    out(Kind::End, index);
}

void PluginBinding::set(int index, int value) {
    host_[std::size_t(index)] = value;
    if (index != SendAllTrigger) {
        auto& sent = sent_[std::size_t(index)];
        const std::int64_t now = clock_.NowMs();
        // Room is made before the push, so a list never holds more than EchoesKept values.
        while (!sent.empty() && (now - sent.front().atMs > EchoMs || sent.size() >= EchoesKept))
            sent.pop_front();
        sent.push_back({value, now});
    }
    out(Kind::Set, index, value);
}

void PluginBinding::out(Kind kind, int index, int value) {
    if (!send_)
        return;
    EditorLink::Message m;
    m.kind = kind;
    m.index = index;
    m.value = value;
    send_(m);
}
