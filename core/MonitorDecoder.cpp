/*
 * Turns single MIDI messages into readable lines, and gathers the controller messages of an NRPN
 * sequence into one line. Describe is stateless and names one message by its status byte. Decoder
 * adds the memory: for each direction and channel it keeps the address in force and the bytes held
 * back, and falls back on Describe for what belongs to no sequence. Messages must be fed in the
 * order they went over the wire, since a data entry takes its meaning from the address before it.
 */
#include "MonitorDecoder.h"

#include "AllNotesOff.h"
#include "NoteNames.h"
#include "Nrpn.h"
#include "ParameterMap.h"

#include <QStringList>

namespace MonitorDecoder {

namespace {

QString channelText(int channel) {
    return QStringLiteral(", ch %1").arg(channel + 1);
}

QString noteText(int note) {
    return QStringLiteral("%1 (%2)").arg(NoteNames::Name(note)).arg(note);
}

// Data bytes a channel message of this status takes.
std::size_t dataLength(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

QString systemText(const std::uint8_t* bytes, std::size_t count) {
    switch (bytes[0]) {
    case 0xF0:
        return QStringLiteral("System exclusive, %1 bytes").arg(count);
    case 0xF1:
        return QStringLiteral("Time code quarter frame");
    case 0xF2:
        return QStringLiteral("Song position");
    case 0xF3:
        return QStringLiteral("Song select");
    case 0xF6:
        return QStringLiteral("Tune request");
    case 0xF8:
        return QStringLiteral("Clock");
    case 0xFA:
        return QStringLiteral("Start");
    case 0xFB:
        return QStringLiteral("Continue");
    case 0xFC:
        return QStringLiteral("Stop");
    case 0xFE:
        return QStringLiteral("Active sensing");
    case 0xFF:
        return QStringLiteral("Reset");
    default:
        return QStringLiteral("System message %1").arg(bytes[0], 2, 16, QLatin1Char('0')).toUpper();
    }
}

QString addressText(int msb, int lsb) {
    const QString name = ParameterName(msb, lsb);
    return name.isEmpty() ? QStringLiteral("NRPN %1:%2").arg(msb).arg(lsb) : name;
}

} // namespace

// A group with the right msb but without the lsb does not end the search, so groups may share an
// msb. The first field that matches gives the name.
QString ParameterName(int msb, int lsb) {
    for (const auto& group : ParameterMap::groups()) {
        if (group.msb != msb)
            continue;
        for (const auto& field : group.fields)
            if (field.lsb == lsb)
                return group.captionText() + QLatin1Char(' ') + field.labelText();
    }
    return {};
}

QString Describe(const std::uint8_t* bytes, std::size_t count) {
    if (count == 0)
        return {};
    const std::uint8_t status = bytes[0];
    if (status < 0x80)
        return QStringLiteral("Data without a status");
    if (status >= 0xF0)
        return systemText(bytes, count);
    // This must stay ahead of the reads below: a note on cut to two bytes stops here instead of
    // reading a third.
    if (count < 1 + dataLength(status))
        return QStringLiteral("Incomplete message");
    const int channel = status & 0x0F;
    const int d1 = bytes[1];
    // Program change and channel pressure have one data byte; their d2 is 0 and goes unused.
    const int d2 = count > 2 ? bytes[2] : 0;
    QString text;
    switch (status & 0xF0) {
    case 0x80:
        text = QStringLiteral("Note off %1 velocity %2").arg(noteText(d1)).arg(d2);
        break;
    case 0x90:
        // MIDI lets a note on with velocity 0 stand for a note off; the line says which form was
        // sent.
        text = d2 == 0 ? QStringLiteral("Note off %1 (note on, velocity 0)").arg(noteText(d1))
                       : QStringLiteral("Note on %1 velocity %2").arg(noteText(d1)).arg(d2);
        break;
    case 0xA0:
        text = QStringLiteral("Key pressure %1 = %2").arg(noteText(d1)).arg(d2);
        break;
    case 0xB0:
        text = d1 == AllNotesOff::AllNotesOffController
                   ? QStringLiteral("All notes off")
                   : QStringLiteral("Controller %1 = %2").arg(d1).arg(d2);
        break;
    case 0xC0:
        text = QStringLiteral("Program change %1").arg(d1);
        break;
    case 0xD0:
        text = QStringLiteral("Channel pressure %1").arg(d1);
        break;
    default: // 0xE0
        // The low seven bits come first. Bytes 0 and 64 give 8192 - 8192 = 0, the centre; 127 and
        // 127 give 8191, and 0 and 0 give -8192.
        text = QStringLiteral("Pitch bend %1").arg(((d2 << 7) | d1) - 8192);
        break;
    }
    return text + channelText(channel);
}

// Ends a sequence that got no value by listing its held bytes as one line. It does nothing when
// none are held, so callers need not check. The address itself is not forgotten: a later data
// entry still uses it.
void Decoder::flushHeld(std::vector<std::uint8_t>& held, const Address& address, int channel,
                        std::vector<Line>& out) {
    if (held.empty())
        return;
    // The held messages set an address (99, 98 or both) that no value followed yet.
    const auto half = [](int value) {
        return value == Nrpn::ChannelAddresses::Unknown ? QStringLiteral("?")
                                                        : QString::number(value);
    };
    out.push_back({std::move(held), QStringLiteral("NRPN address %1:%2 without a value")
                                            .arg(half(address.msb), half(address.lsb)) +
                                        channelText(channel)});
    // A vector that was moved from has no promised content, and an empty `held` is what marks that
    // no sequence is in progress.
    held.clear();
}

void Decoder::Feed(Direction direction, const std::uint8_t* bytes, std::size_t count,
                   std::vector<Line>& out) {
    if (count == 0)
        return;
    const std::uint8_t status = bytes[0];
    // System messages belong to no channel and leave the sequences alone.
    if (status < 0x80 || status >= 0xF0 || direction == Direction::Controller) {
        out.push_back({{bytes, bytes + count}, Describe(bytes, count)});
        return;
    }
    const int channel = status & 0x0F;
    // Only Out and In reach this point, so two sets are enough.
    const std::size_t way = direction == Direction::Out ? 0 : 1;
    Nrpn::ChannelAddresses& addresses = addresses_[way];
    std::vector<std::uint8_t>& held = held_[way][std::size_t(channel)];
    // A control change cut short keeps number at -1, matches no branch below and ends up described
    // as incomplete.
    const bool controller = (status & 0xF0) == 0xB0 && count >= 3;
    const int number = controller ? bytes[1] : -1;
    const int value = controller ? bytes[2] : 0;

    if (number == Nrpn::ControllerMsb || number == Nrpn::ControllerLsb) {
        // A second address byte of the same kind starts a new sequence.
        const bool again = !held.empty() && held[held.size() - 2] == number;
        // 99 then 98 goes on as one sequence, while 98 then 99, or 98 twice, starts anew. So at
        // most two messages are held. The flush comes before Take, because the line must show the
        // old address, not the one this byte sets.
        if (again || (number == Nrpn::ControllerMsb && !held.empty()))
            flushHeld(held, addresses.At(channel), channel, out);
        addresses.Take(channel, number, value);
        held.insert(held.end(), bytes, bytes + 3);
        return;
    }
    if (number == Nrpn::ControllerDataEntry) {
        const Address& address = addresses.At(channel);
        Line line{std::move(held), {}};
        held.clear();
        // This has to be read before the data entry is appended. Controllers 99, 98 and 6 give a
        // line of nine bytes; another 6 straight after finds nothing held, gives a line of three
        // bytes and is marked as using the kept address.
        const bool running = line.bytes.empty();
        line.bytes.insert(line.bytes.end(), bytes, bytes + 3);
        if (!address.known())
            line.meaning = QStringLiteral("Data entry = %1 without an NRPN address").arg(value);
        else
            line.meaning =
                QStringLiteral("%1 = %2").arg(addressText(address.msb, address.lsb)).arg(value);
        line.meaning += channelText(channel);
        if (running && address.known())
            line.meaning += QStringLiteral(" (address kept)");
        out.push_back(std::move(line));
        return;
    }
    // The held line goes out first so that the list keeps the order of the messages: 99, then a
    // note on, gives the address line and then the note.
    flushHeld(held, addresses.At(channel), channel, out);
    out.push_back({{bytes, bytes + count}, Describe(bytes, count)});
}

// Both go together: with only the held bytes cleared, the next data entry would still be given the
// old address.
void Decoder::Reset() {
    addresses_ = {};
    held_ = {};
}

} // namespace MonitorDecoder
