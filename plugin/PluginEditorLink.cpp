#include "plugin/PluginEditorLink.h"

#include "plugin/PluginState.h"

namespace {

// A line is made from the waiting items only when the last bytes went out, so that what
// waits stays one value per parameter; a few kilobytes go out at a time.
constexpr std::size_t WriteChunk = 4096;

// The largest window a "size" line may ask for.
constexpr int MaxSide = 16384;

bool validIndex(int index) {
    return index >= 0 && index < PluginParameters::Count;
}

} // namespace

PluginEditorLink::PluginEditorLink(Host& host) : host_(host) {
    windowHas_.fill(Unknown);
    const auto& all = PluginParameters::All();
    for (int i = 0; i < PluginParameters::Count; ++i) {
        values_[i] = float(all[i].standard);
        QueueValue(i);
    }
}

void PluginEditorLink::QueueValue(int index) {
    if (queued_[index])
        return;
    queued_[index] = true;
    waiting_.push_back({index, {}});
}

bool PluginEditorLink::Editing(int index) const {
    return validIndex(index) && editing_[index];
}

void PluginEditorLink::HostValue(int index, float value) {
    if (!validIndex(index) || gone_)
        return;
    values_[index] = value;
    // While the user drags a field the window's value is the one that counts; the host's
    // echoes of earlier steps would pull the field back.
    if (editing_[index])
        return;
    if (queued_[index] || PluginParameters::Clamp(index, value) != windowHas_[index])
        QueueValue(index);
}

void PluginEditorLink::HostState(const std::string& key, const std::string& text) {
    if (gone_ || key != PluginState::SoundKey || text == stateText_)
        return;
    stateText_ = text;
    EditorLink::Message m;
    m.kind = EditorLink::Kind::State;
    m.key = key;
    m.text = text;
    waiting_.push_back({-1, EditorLink::Write(m)});
}

void PluginEditorLink::Quit() {
    if (gone_ || quitting_)
        return;
    quitting_ = true;
    waiting_.push_back({-1, "quit\n"});
}

std::string_view PluginEditorLink::Pending() {
    if (gone_)
        return {};
    while (writing_.size() < WriteChunk && !waiting_.empty()) {
        Item item = std::move(waiting_.front());
        waiting_.pop_front();
        if (item.index < 0) {
            writing_ += item.line;
            continue;
        }
        queued_[item.index] = false;
        const int value = PluginParameters::Clamp(item.index, values_[item.index]);
        if (value == windowHas_[item.index])
            continue;
        windowHas_[item.index] = value;
        EditorLink::Message m;
        m.kind = EditorLink::Kind::Value;
        m.index = item.index;
        m.value = value;
        writing_ += EditorLink::Write(m);
    }
    return writing_;
}

void PluginEditorLink::Written(std::size_t count) {
    writing_.erase(0, count);
}

void PluginEditorLink::Received(const char* data, std::size_t size) {
    if (gone_)
        return;
    reader_.Feed(data, size);
    while (const auto line = reader_.Next()) {
        if (const auto message = EditorLink::Read(*line))
            Take(*message);
    }
}

void PluginEditorLink::Take(const EditorLink::Message& m) {
    using EditorLink::Kind;
    switch (m.kind) {
    case Kind::Ready:
        ready_ = true;
        return;
    case Kind::Begin:
        if (validIndex(m.index) && !editing_[m.index]) {
            editing_[m.index] = true;
            host_.Edit(m.index, true);
        }
        return;
    case Kind::Set: {
        if (!validIndex(m.index))
            return;
        const int value = PluginParameters::Clamp(m.index, float(m.value));
        windowHas_[m.index] = value;
        values_[m.index] = float(value);
        // A change outside a drag (a menu command, a typed value) is a gesture of its own.
        const bool alone = !editing_[m.index];
        if (alone)
            host_.Edit(m.index, true);
        host_.Set(m.index, float(value));
        if (alone)
            host_.Edit(m.index, false);
        return;
    }
    case Kind::End:
        if (validIndex(m.index) && editing_[m.index]) {
            editing_[m.index] = false;
            host_.Edit(m.index, false);
        }
        return;
    case Kind::State:
        // Only the sound's name: the format's text is set by the host alone, as a project or a
        // preset that opens (the plugin sends the sound then).
        if (m.key != PluginState::SoundKey)
            return;
        stateText_ = PluginState::SoundName(m.text);
        host_.SetState(m.key, stateText_);
        return;
    case Kind::Size:
        if (m.value > 1 && m.height > 1 && m.value <= MaxSide && m.height <= MaxSide)
            host_.Resize(m.value, m.height);
        return;
    case Kind::Value:
    case Kind::Quit:
        return; // the plugin's own lines, not the window's
    }
}

void PluginEditorLink::Lost() {
    if (gone_)
        return;
    gone_ = true;
    for (int i = 0; i < PluginParameters::Count; ++i) {
        if (editing_[i]) {
            editing_[i] = false;
            host_.Edit(i, false);
        }
    }
    waiting_.clear();
    writing_.clear();
}
