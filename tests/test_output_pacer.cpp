/*
 * Checks the order, the timing and the byte rate of what OutputPacer lets out. Offer appends to
 * due whatever may go at once and keeps the rest, NextDue names the time when something waiting
 * may go, and Take hands it out. The run function drives these calls on a simulated clock, so no
 * test waits in real time, and returns each message with the time it left. The tests compare that
 * with the offers, with pacing on and off.
 */
#include "core/OutputPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace {

using Message = OutputPacer::Message;
using Time = OutputPacer::Time;
using namespace std::chrono_literals;

struct Offered {
    Time at;
    Message message;
};
struct Sent {
    Time at;
    Message message;
};

// One parameter change, with the channel counted from 0. Its three messages share one time, so run
// lets nothing else out between offering them.
std::vector<Offered> nrpn(Time at, int channel, int msb, int lsb, int value) {
    const auto status = static_cast<std::uint8_t>(0xB0 + channel);
    return {{at, {status, 99, std::uint8_t(msb)}},
            {at, {status, 98, std::uint8_t(lsb)}},
            {at, {status, 6, std::uint8_t(value)}}};
}

Offered note(Time at, int number) {
    return {at, {0x90, std::uint8_t(number), 100}};
}

std::vector<Offered> join(std::initializer_list<std::vector<Offered>> parts) {
    std::vector<Offered> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Runs the offers on a simulated clock, as the window's timer does: before offers of a later
// time, whatever is due goes out at the time the pacer names; after the last offer, until
// nothing waits.
std::vector<Sent> run(bool paced, const std::vector<Offered>& offers) {
    OutputPacer pacer;
    pacer.SetPaced(paced);
    std::vector<Sent> sent;
    std::vector<Message> due;
    auto record = [&](Time at) {
        for (const Message& m : due)
            sent.push_back({at, m});
        // Offer and Take add to the end of due, so without this a message would be recorded again
        // at a later time.
        due.clear();
    };
    // Stops short of until, so a message due at the very time of the next offer still waits while
    // that offer is made. With no until it goes on until NextDue has no time to give.
    auto catchUp = [&](std::optional<Time> until) {
        while (const auto next = pacer.NextDue()) {
            if (until && *next >= *until)
                break;
            pacer.Take(*next, due);
            record(*next);
        }
    };
    std::optional<Time> last;
    // The offers must be in time order, as the clock is simply the time of the offer at hand.
    for (const Offered& o : offers) {
        // Offers at one time are one call of the program's: no timer runs between them.
        if (last != o.at)
            catchUp(o.at);
        last = o.at;
        pacer.Offer(o.message, o.at, due);
        record(o.at);
    }
    catchUp(std::nullopt);
    EXPECT_FALSE(pacer.Waiting());
    return sent;
}

std::vector<Message> messagesOf(const std::vector<Sent>& sent) {
    std::vector<Message> m;
    for (const Sent& s : sent)
        m.push_back(s.message);
    return m;
}

std::vector<Message> messagesOf(const std::vector<Offered>& offered) {
    std::vector<Message> m;
    for (const Offered& o : offered)
        m.push_back(o.message);
    return m;
}

// Trying a window from each message is enough, since the fullest window can be moved to begin at
// one. A message exactly one window later is not counted. The sum takes 3 bytes per message, the
// length of all those used here, and sent must be in time order because the count stops at the
// first message outside.
int mostBytesInWindow(const std::vector<Sent>& sent, Time window) {
    int most = 0;
    for (std::size_t first = 0; first < sent.size(); ++first) {
        int bytes = 0;
        for (std::size_t i = first; i < sent.size() && sent[i].at < sent[first].at + window; ++i)
            bytes += 3;
        most = std::max(most, bytes);
    }
    return most;
}

} // namespace

// What goes out, in order, for offers made at the given times with pacing on.
TEST(OutputPacer, OrderAndCoalescingWhenPaced) {
    const auto n = [](int channel, int lsb, int value) {
        return nrpn(0us, channel, 2, lsb, value);
    };
    const auto m = [](const std::vector<Offered>& o) { return messagesOf(o); };
    // The first sequence leaves at once, so only later ones can be replaced or passed. In the
    // first case LSB 2 goes from 20 to 21 to 22 while waiting and keeps its place before LSB 3. In
    // the third, 20 has left when 21 comes, so both are sent.
    const struct {
        const char* name;
        std::vector<Offered> offers;
        std::vector<Message> sent;
    } cases[] = {
        {"a waiting value of a parameter is replaced in its place",
         join({n(9, 1, 10), n(9, 2, 20), n(9, 3, 30), n(9, 2, 21), n(9, 2, 22)}),
         m(join({n(9, 1, 10), n(9, 2, 22), n(9, 3, 30)}))},
        {"the same address on another channel is another parameter",
         join({n(9, 1, 10), n(9, 2, 20), n(8, 2, 21)}),
         m(join({n(9, 1, 10), n(9, 2, 20), n(8, 2, 21)}))},
        {"a value sent already is not replaced: the newer one follows",
         join({n(9, 2, 20), n(9, 2, 21)}), m(join({n(9, 2, 20), n(9, 2, 21)}))},
        {"notes pass the waiting sequences, behind the one on the wire, in their order",
         join({n(9, 1, 10), n(9, 2, 20), n(9, 3, 30), {note(0us, 60), note(0us, 64)}}),
         m(join({n(9, 1, 10), {note(0us, 60), note(0us, 64)}, n(9, 2, 20), n(9, 3, 30)}))},
        {"a sequence broken off goes out as offered, in order with the notes",
         {{0us, {0xB0, 99, 3}}, note(0us, 60), {0us, {0xB0, 98, 2}}, note(0us, 62)},
         {{0xB0, 99, 3}, {0x90, 60, 100}, {0xB0, 98, 2}, {0x90, 62, 100}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messagesOf(run(true, c.offers)), c.sent) << c.name;
}

TEST(OutputPacer, UnpacedSendsEverythingAtOnceAsOffered) {
    const auto offers = join(
        {nrpn(0us, 9, 2, 2, 1), nrpn(0us, 9, 2, 2, 2), {note(0us, 60)}, nrpn(5us, 9, 2, 2, 3)});
    const auto sent = run(false, offers);
    EXPECT_EQ(messagesOf(sent), messagesOf(offers));
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].at, offers[i].at);
}

// A drag at 1 kHz on one field with notes played meanwhile, then a burst over many fields:
// the byte budget holds, every note goes out in order, and every parameter's last value
// arrives.
TEST(OutputPacer, KeepsTheBudgetAndDeliversTheLastValues) {
    std::vector<Offered> offers;
    // The notes fall on steps 0, 50 and so on to 350, with numbers 0, 50, 100, 22, 72, 122, 44 and
    // 94. They all differ, so each can be found again by its content, and none is 6, 98 or 99,
    // which lastValues would read as a controller.
    for (int step = 0; step < 400; ++step) {
        const Time at = Time(step * 1000);
        auto seq = nrpn(at, 9, 2, 2, step % 128);
        offers.insert(offers.end(), seq.begin(), seq.end());
        if (step % 50 == 0)
            offers.push_back(note(at, step % 128));
    }
    // Each field has its own LSB and the channels are 0 to 2, so the burst replaces neither its
    // own values nor the drag's last one on channel 9, which is 399 % 128 = 15.
    for (int field = 0; field < 116; ++field) {
        auto seq = nrpn(400ms, field % 3, 2 + field % 2, field, field);
        offers.insert(offers.end(), seq.begin(), seq.end());
    }
    const auto sent = run(true, offers);

    EXPECT_LE(mostBytesInWindow(sent, OutputPacer::Window), OutputPacer::MaxBytesPerWindow);
    EXPECT_LE(mostBytesInWindow(sent, 1s), OutputPacer::BytesPerSecond);

    std::vector<Message> notesOffered, notesSent;
    for (const auto& o : offers)
        if (o.message.status == 0x90)
            notesOffered.push_back(o.message);
    std::map<std::tuple<int, int, int>, int> lastOffered, lastSent;
    auto lastValues = [](const std::vector<Message>& messages, auto& into, auto* notes) {
        // One address serves all channels here, so the keys come out right only if every sequence
        // is sent whole.
        int msb = -1, lsb = -1;
        for (const Message& m : messages) {
            if (m.status == 0x90 && notes)
                notes->push_back(m);
            if (m.data1 == 99)
                msb = m.data2;
            if (m.data1 == 98)
                lsb = m.data2;
            if (m.data1 == 6)
                into[{m.status, msb, lsb}] = m.data2;
        }
    };
    // The null pointer needs its type spelled out, because auto* cannot be deduced from a bare
    // nullptr.
    lastValues(messagesOf(offers), lastOffered, static_cast<std::vector<Message>*>(nullptr));
    lastValues(messagesOf(sent), lastSent, &notesSent);
    EXPECT_EQ(lastSent, lastOffered);
    EXPECT_EQ(notesSent, notesOffered);

    // No note waits longer than one sequence's time on the wire.
    for (const auto& o : offers)
        if (o.message.status == 0x90) {
            const auto s = std::find_if(sent.begin(), sent.end(),
                                        [&](const Sent& x) { return x.message == o.message; });
            ASSERT_NE(s, sent.end());
            // Nine bytes are the three messages of one sequence.
            EXPECT_LE(s->at - o.at, OutputPacer::WireTimePerByte * 9);
        }
}

TEST(OutputPacer, TurningPacingOffSendsWhatWaitsFirst) {
    OutputPacer pacer;
    pacer.SetPaced(true);
    std::vector<Message> due;
    for (const auto& o : join({nrpn(0us, 0, 2, 1, 1), nrpn(0us, 0, 2, 2, 2)}))
        pacer.Offer(o.message, o.at, due);
    // The first sequence is out and the second waits, so there is something left to send when
    // pacing ends.
    ASSERT_EQ(due.size(), 3u);
    pacer.SetPaced(false);
    // SetPaced has no list to hand messages out through, so the waiting sequence comes with this
    // Offer, ahead of the note: 3 + 3 + 1 = 7 messages in due.
    pacer.Offer({0x90, 60, 100}, 1us, due);
    EXPECT_EQ(due,
              messagesOf(join({nrpn(0us, 0, 2, 1, 1), nrpn(0us, 0, 2, 2, 2), {note(0us, 60)}})));
    EXPECT_FALSE(pacer.Waiting());
}
