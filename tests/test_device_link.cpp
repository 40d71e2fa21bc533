/*
 * Drives a DeviceLink by hand, with no MIDI system behind it. A test names a device with Choose,
 * describes what is present to Look, and when Look answers Action::Open it tells Opened how the
 * opening went. The state after such a look depends on that outcome, so it is read only once
 * Opened has been called. One test walks tables of looks through losses and returns, one counts
 * refusals up to RetryLimit, and one covers a link with no device chosen.
 */
#include "core/DeviceLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using State = DeviceLink::State;
using Action = DeviceLink::Action;

// One look at the system, the outcome of the opening it asks for, and what follows.
struct Step {
    bool reachable;
    bool listed;
    bool onIt;
    // False is a refusal; an empty value means that Opened is not called for this look.
    std::optional<bool> opened; // given when the look asks to open
    Action action;
    State state;
};

// All are plain bools, so the compiler does not catch flags in the wrong order: it is reachable,
// listed, onIt.
constexpr bool Up = true, Away = false, Listed = true, Absent = false, On = true, Off = false;

TEST(DeviceLink, EachLookGivesTheActionAndTheStateThroughLossesAndReturns) {
    const struct {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"listed, opened, kept",
         {{Up, Listed, Off, true, Action::Open, State::Connected},
          {Up, Listed, On, {}, Action::None, State::Connected}}},
        {"not listed: closed, not connected",
         {{Up, Absent, Off, {}, Action::Close, State::NotListed},
          {Up, Listed, Off, true, Action::Open, State::Connected}}},
        // The connection of a server that went is left alone (a send says the server has
        // gone) and made anew on the server that comes.
        {"server stopped and started again",
         {{Up, Listed, On, {}, Action::None, State::Connected},
          {Away, Listed, Off, {}, Action::None, State::NoServer},
          {Away, Absent, Off, {}, Action::None, State::NoServer},
          {Up, Absent, Off, {}, Action::Close, State::NotListed},
          {Up, Listed, Off, true, Action::Open, State::Connected}}},
        {"server back with the device listed at once",
         {{Away, Listed, Off, {}, Action::None, State::NoServer},
          {Up, Listed, Off, true, Action::Open, State::Connected}}},
        {"refused, then taken",
         {{Up, Listed, Off, false, Action::Open, State::Refused},
          {Up, Listed, Off, false, Action::Open, State::Refused},
          {Up, Listed, Off, true, Action::Open, State::Connected}}},
        {"refused, then gone: the tries end",
         {{Up, Listed, Off, false, Action::Open, State::Refused},
          {Up, Absent, Off, {}, Action::Close, State::NotListed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh link for each case, so that refusals counted in one cannot end the tries of the
        // next. The steps of a case share it, so their order matters.
        DeviceLink link;
        link.Choose(QStringLiteral("synth:in"));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& s = c.steps[i];
            EXPECT_EQ(link.Look({s.reachable, s.listed, s.onIt}), s.action);
            if (s.opened)
                link.Opened(*s.opened);
            EXPECT_EQ(link.state(), s.state);
            EXPECT_EQ(link.Connected(), s.state == State::Connected);
            EXPECT_EQ(link.WantsRetry(), s.state == State::Refused);
        }
    }
}

TEST(DeviceLink, RefusalsInARowEndTheTimedTriesAndAReportTriesOnceMore) {
    DeviceLink link;
    link.Choose(QStringLiteral("synth:in"));
    // Starting at 1 gives RetryLimit - 1 refusals that still leave a retry wanted; the one after
    // the loop reaches the limit. With a limit of 3, two fall in the loop and the third gives up.
    for (int i = 1; i < DeviceLink::RetryLimit; ++i) {
        ASSERT_EQ(link.Look({Up, Listed, Off}), Action::Open);
        link.Opened(false);
        ASSERT_TRUE(link.WantsRetry()) << i;
    }
    ASSERT_EQ(link.Look({Up, Listed, Off}), Action::Open);
    link.Opened(false);
    EXPECT_EQ(link.state(), State::GaveUp);
    EXPECT_FALSE(link.WantsRetry());
    // A change the system reports tries again; it gives up again at once when refused.
    ASSERT_EQ(link.Look({Up, Listed, Off}), Action::Open);
    link.Opened(false);
    EXPECT_EQ(link.state(), State::GaveUp);
    // A new choice, or the device gone and back, starts the count afresh.
    link.Choose(QStringLiteral("synth:in"));
    ASSERT_EQ(link.Look({Up, Listed, Off}), Action::Open);
    link.Opened(false);
    EXPECT_TRUE(link.WantsRetry());
    // One refusal came before this absence. If the count were not reset here, the last pass of the
    // loop below would be refusal number RetryLimit and WantsRetry would be false.
    EXPECT_EQ(link.Look({Up, Absent, Off}), Action::Close);
    for (int i = 1; i < DeviceLink::RetryLimit; ++i) {
        ASSERT_EQ(link.Look({Up, Listed, Off}), Action::Open);
        link.Opened(false);
        ASSERT_TRUE(link.WantsRetry()) << i;
    }
}

TEST(DeviceLink, NothingChosenAsksForNothing) {
    DeviceLink link;
    EXPECT_EQ(link.state(), State::NoneChosen);
    // With a device chosen, Up gives Open when it is listed and Close when it is absent; without
    // one, the answer is None in all four combinations.
    for (const bool reachable : {Up, Away})
        for (const bool listed : {Listed, Absent})
            EXPECT_EQ(link.Look({reachable, listed, Off}), Action::None);
    link.Choose(QStringLiteral("synth:in"));
    // An empty name takes the choice back, so a listed device no longer leads to an opening.
    link.Choose(QString());
    EXPECT_EQ(link.Look({Up, Listed, Off}), Action::None);
    EXPECT_EQ(link.state(), State::NoneChosen);
}

} // namespace
