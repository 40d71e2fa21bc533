/*
 * Turns messages into text lines and back, and cuts a byte stream into such lines. Bytes enter
 * through Feed, leave Next as whole lines, and Read makes a message of each or refuses it; Write
 * goes the other way. Only a state's text is escaped: its key is written as it is, so it must hold
 * no blank or line break.
 */
#include "session/EditorLink.h"

#include <charconv>

namespace EditorLink {
namespace {

// The backslash is doubled so that a backslash followed by n in the text is not read back as a
// line break. A carriage return is dropped, so it does not survive the trip.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

std::string unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

// The next blank-separated word of `line`, taken off it.
std::string_view word(std::string_view& line) {
    const auto end = line.find(' ');
    const auto w = line.substr(0, end);
    // From "set 3 64" this returns "set" and leaves "3 64". Without a blank the whole rest is the
    // word and the line becomes empty; two blanks in a row give an empty word, which `number`
    // refuses.
    line = end == std::string_view::npos ? std::string_view{} : line.substr(end + 1);
    return w;
}

std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so comparing the end pointer refuses
    // "12x"; a value beyond int comes back as an error.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

} // namespace

std::string Write(const Message& m) {
    switch (m.kind) {
    case Kind::Value:
        return "value " + std::to_string(m.index) + ' ' + std::to_string(m.value) + '\n';
    case Kind::State:
        return "state " + m.key + ' ' + escaped(m.text) + '\n';
    case Kind::Quit:
        return "quit\n";
    case Kind::Ready:
        return "ready\n";
    case Kind::Begin:
        return "begin " + std::to_string(m.index) + '\n';
    case Kind::Set:
        return "set " + std::to_string(m.index) + ' ' + std::to_string(m.value) + '\n';
    case Kind::End:
        return "end " + std::to_string(m.index) + '\n';
    case Kind::Size:
        return "size " + std::to_string(m.value) + ' ' + std::to_string(m.height) + '\n';
    }
    return {};
}

std::optional<Message> Read(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const auto verb = word(line);
    Message m;
    if (verb == "quit" || verb == "ready") {
        m.kind = verb == "quit" ? Kind::Quit : Kind::Ready;
        return m;
    }
    if (verb == "state") {
        m.kind = Kind::State;
        m.key = std::string(word(line));
        if (m.key.empty())
            return std::nullopt;
        // Whatever is left belongs to the text, blanks included; an empty rest is a valid empty
        // text.
        m.text = unescaped(line);
        return m;
    }
    if (verb == "begin" || verb == "end") {
        const auto index = number(word(line));
        if (!index || !line.empty())
            return std::nullopt;
        m.kind = verb == "begin" ? Kind::Begin : Kind::End;
        m.index = *index;
        return m;
    }
    if (verb == "value" || verb == "set" || verb == "size") {
        const auto first = number(word(line));
        const auto second = number(word(line));
        if (!first || !second || !line.empty())
            return std::nullopt;
        if (verb == "size") {
            m.kind = Kind::Size;
            m.value = *first;
            m.height = *second;
        } else {
            m.kind = verb == "value" ? Kind::Value : Kind::Set;
            m.index = *first;
            m.value = *second;
        }
        return m;
    }
    return std::nullopt;
}

void LineReader::Feed(const char* data, std::size_t size) {
    buffer_.append(data, size);
}

std::optional<std::string> LineReader::Next() {
    for (;;) {
        const auto end = buffer_.find('\n');
        if (end == std::string::npos) {
            // An unfinished line over the limit is thrown away now, so the buffer does not keep
            // growing with it. skipping_ remembers that the bytes up to the next '\n' are still
            // that line's and must not pass for a message.
            if (buffer_.size() > MaxLineLength) {
                buffer_.clear();
                skipping_ = true;
            }
            return std::nullopt;
        }
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        // Either the tail of a line already thrown away, or a long line that came in whole; the
        // loop goes on with the line after it.
        if (skipping_ || line.size() > MaxLineLength) {
            skipping_ = false;
            continue;
        }
        return line;
    }
}

} // namespace EditorLink
