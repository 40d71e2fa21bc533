#pragma once

#include "plugin/PluginParameters.h"

#include <array>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "session/EditorLink.h"

// The plugin's side of the talk with its editor window, a process of its own: what goes to
// the window (every parameter's value when it starts, then each change the host makes, the
// sound's name in the saved state) and what the window's lines do to the host (a drag is one
// gesture: begin, the values, end). No pipes here: the bytes to write are taken from Pending(), and
// the bytes read are handed to Received().
//
// The window is never held up on the plugin's side and never holds the host up: what waits
// to be written is kept as the latest value of each parameter, in the order they first
// changed, so a window that reads slowly (or not at all) costs a bounded amount of memory.
class PluginEditorLink {
public:
    // What the window's lines ask of the host, on the host's UI thread.
    class Host {
    public:
        virtual void Edit(int index, bool started) = 0;
        virtual void Set(int index, float value) = 0;
        virtual void SetState(const std::string& key, const std::string& text) = 0;
        virtual void Resize(int width, int height) = 0;

    protected:
        ~Host() = default;
    };

    // Every parameter's standard value waits to be written; the host's values given before
    // the first Pending() take their place.
    explicit PluginEditorLink(Host& host);

    // The host's value of a parameter or its state changed (or is given at the start).
    void HostValue(int index, float value);
    void HostState(const std::string& key, const std::string& text);
    // The window is to end: "quit" goes out after what waits.
    void Quit();

    // The bytes waiting to be written (empty when nothing waits); Written(n) takes the first n
    // of them off, whatever part of a line that is.
    std::string_view Pending();
    void Written(std::size_t count);

    // Bytes read from the window, in any pieces.
    void Received(const char* data, std::size_t size);

    // The window is gone (its pipe ended, or it died): a gesture it left open is ended, so
    // that the host does not keep the parameter held; nothing more is written.
    void Lost();

    bool Ready() const { return ready_; }
    bool Gone() const { return gone_; }
    // A parameter the window holds in a gesture.
    bool Editing(int index) const;

private:
    void Take(const EditorLink::Message& message);
    void QueueValue(int index);

    static constexpr int Unknown = -1;

    Host& host_;
    std::array<float, PluginParameters::Count> values_{};  // the host's latest values
    std::array<int, PluginParameters::Count> windowHas_{}; // what the window was told or said
    std::array<bool, PluginParameters::Count> queued_{};
    std::array<bool, PluginParameters::Count> editing_{};
    // Waiting lines: a parameter's index (its value is read when the line is written), or -1
    // for a line of its own.
    struct Item {
        int index;
        std::string line;
    };
    std::deque<Item> waiting_;
    std::string writing_;   // the bytes handed out by Pending(), not yet all written
    std::string stateText_; // the state text the window was told or said
    EditorLink::LineReader reader_;
    bool ready_ = false;
    bool gone_ = false;
    bool quitting_ = false;
};
