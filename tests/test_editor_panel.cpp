// The editing surface on its own, over a session without a main window: what a second
// front-end shows.
#include "controls/EditorPanel.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/ParameterModel.h"
#include "session/EditSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: the session's callback writes to sent, and the panel is built
// on parts of the session, so both must exist before the panel and outlive it.
class EditorPanelTest : public ::testing::Test {
protected:
    std::vector<std::array<int, 3>> sent;
    EditSession session{[this](int s, int d1, int d2) { sent.push_back({s, d1, d2}); }};
    EditorPanel panel{session.Model(), session.PartChannels(), session.Sender()};
};

TEST_F(EditorPanelTest, TheFieldsAreViewsOfTheModelInItsOrder) {
    EXPECT_EQ(panel.Groups.size(), 13u);
    ASSERT_EQ(panel.AllFields.size(), 116u);
    // A field's place in AllFields is its number in the model, so AllFields[5] below and field 5
    // of the model are the same parameter.
    for (std::size_t i = 0; i < panel.AllFields.size(); ++i)
        EXPECT_EQ(panel.AllFields[i]->BoundField(), int(i));
    EXPECT_EQ(panel.objectName(), "LayoutArea");
    EXPECT_EQ(panel.size(), QSize(EditorPanel::LayoutWidth, EditorPanel::LayoutHeight));

    TDragTweak* field = panel.AllFields[5];
    // A value other than the present one, since setting the same value again would not show that
    // the field follows the model.
    const int other = field->Position() == 0 ? 1 : 0;
    // The origin is what keeps this change from being sent: passing it on would only echo the
    // value to the instrument it came from.
    session.Model().set(5, other, ChangeOrigin::Instrument);
    EXPECT_EQ(field->Position(), other);
    EXPECT_TRUE(sent.empty()); // an instrument's value is never sent
}

TEST_F(EditorPanelTest, EachChannelBoxShowsAndSetsItsPartsChannel) {
    struct Case {
        QComboBox* box;
        Channels::Part part;
    };
    const Case cases[] = {{panel.channel, Channels::Part::Ea1Part1},
                          {panel.channel2, Channels::Part::Ea1Part2},
                          {panel.erchannel, Channels::Part::Er1}};
    // Connected before the loop, so that it sees changes from both sides. A QComboBox also emits
    // currentIndexChanged when code sets its index, but activated only when a user picks.
    QSignalSpy picked(&panel, &EditorPanel::channelPicked);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        EXPECT_EQ(panel.ChannelBox(c.part), c.box);
        EXPECT_EQ(panel.PartOf(c.box), c.part);
        // The link is checked both ways: 9 goes from the channels to the box, then 4 from the box
        // to the channels.
        session.PartChannels().set(c.part, 9);
        EXPECT_EQ(c.box->currentIndex(), 9);
        c.box->setCurrentIndex(4);
        EXPECT_EQ(session.PartChannels().chosen(c.part), 4);
        session.PartChannels().set(c.part, -1); // none: the box shows no selection
        EXPECT_EQ(c.box->currentIndex(), -1);
    }
    EXPECT_EQ(picked.count(), 0); // only a user's pick says so
}

TEST_F(EditorPanelTest, ContinuousFireIsTheTransmittersSwitch) {
    EXPECT_TRUE(session.Sender().ContinuousFire());
    // Off first and then on, because setChecked signals only when the tick changes and the switch
    // starts on.
    panel.contfire->setChecked(false);
    EXPECT_FALSE(session.Sender().ContinuousFire());
    panel.contfire->setChecked(true);
    EXPECT_TRUE(session.Sender().ContinuousFire());
}

TEST_F(EditorPanelTest, TheLibraryButtonsAskForTheirGroup) {
    std::vector<TParamGroup*> stored, recalled;
    QObject::connect(&panel, &EditorPanel::storeClicked,
                     [&](TParamGroup* group) { stored.push_back(group); });
    QObject::connect(&panel, &EditorPanel::recallClicked,
                     [&](TParamGroup* group) { recalled.push_back(group); });
    // A click emits its signals before it returns, so both lists are filled when they are
    // compared.
    panel.LibraryButton(QStringLiteral("Button6"))->click();
    panel.LibraryButton(QStringLiteral("Button26"))->click();
    // Each list must hold exactly one group, so a button that asked twice, or for the other action
    // as well, would fail here.
    EXPECT_EQ(stored, std::vector{panel.Group(QStringLiteral("er1synth1"))});
    EXPECT_EQ(recalled, std::vector{panel.Group(QStringLiteral("er1efx"))});
}

} // namespace
