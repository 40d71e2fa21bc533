#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The lines the plugin and its editor window (a process of its own) say to each other over
// two pipes, one each way. Plain C++, with no Qt: the plugin's side runs in the host.
//
// Plugin to window:
//   "value I V"        the host's value of parameter I is V (all of them when the window
//                      starts, then each change)
//   "state KEY TEXT"   the plugin's saved state under KEY
//   "quit"             the host closed the editor: the window ends
// Window to plugin:
//   "ready"            the window is up, inside the host's if it could be placed there
//   "begin I"          the user starts changing parameter I (a drag, a knob's turn)
//   "set I V"          the user or a command set parameter I to V
//   "end I"            the user's change of I has ended
//   "state KEY TEXT"   a new state text under KEY
//   "size W H"         the window's size in pixels
// A line ends with '\n'. KEY is one word; TEXT is the rest of the line, with '\\' written
// "\\\\" and a line break "\\n". A line the reader does not know is passed over, so either
// side may be newer.
namespace EditorLink {

enum class Kind { Value, State, Quit, Ready, Begin, Set, End, Size };

// The one state the window is told and may set: the sound's name, under this key of the
// plugin's saved state.
inline constexpr const char* SoundStateKey = "sound";

struct Message {
    Kind kind = Kind::Ready;
    int index = 0;    // Value, Begin, Set, End
    int value = 0;    // Value, Set; the width for Size
    int height = 0;   // Size
    std::string key;  // State
    std::string text; // State
    bool operator==(const Message&) const = default;
};

// The longest line either side reads; a longer one is passed over whole.
inline constexpr std::size_t MaxLineLength = 65536;

// One message as a line, '\n' included.
std::string Write(const Message& message);

// One line, without its '\n'; none when it is not a message of this link.
std::optional<Message> Read(std::string_view line);

// Cuts the bytes read from a pipe into lines, whatever pieces they come in.
class LineReader {
public:
    void Feed(const char* data, std::size_t size);
    // The next whole line, without its '\n'.
    std::optional<std::string> Next();

private:
    std::string buffer_;
    bool skipping_ = false; // inside a line longer than MaxLineLength
};

} // namespace EditorLink
