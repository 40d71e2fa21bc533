// The main window over the libjack JACK ports, against a private JACK server and a client that
// stands in for the instruments: what the user does reaches the instrument byte for byte, and
// what the instrument sends moves the window.
#include "jack/JackServer.h"
#include "support/FreeSpace.h"
#include "support/JackWindowFixture.h"
#include "support/Mouse.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace std::chrono_literals;
using Message = StandInInstrument::Message;

class JackWindow : public ConnectedJackWindowTest {
protected:
    void SetUp() override {
        ConnectedJackWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        instrument->ClearReceived();
    }
    void TearDown() override {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        TearDownWindow();
    }

    // A move with the left button held, as the platform reports it during a drag.
    static void dragTo(TDragTweak* f, QPoint local) { Mouse::DragTo(f, local); }

    void pressFreeSpace(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        ClickFreeSpace(group(name), button);
    }
};

TEST_F(JackWindow, DragDeliversEverySequenceUnchangedAndInOrder) {
    ASSERT_TRUE(form->contfire->isChecked());
    TDragTweak* cutoff = field("DragTweak9"); // EA-1 Part 1 "cutoff", (3, 8), starts at 100
    ASSERT_EQ(cutoff->Position(), 100);
    const QPoint pressAt{5, 6};
    QCursor::setPos(cutoff->mapToGlobal(pressAt));

    QTest::mousePress(cutoff, Qt::LeftButton, Qt::NoModifier, pressAt);
    // Right, right, straight down, right: each move sends the value before its own step.
    dragTo(cutoff, {10, 6});
    dragTo(cutoff, {20, 6});
    dragTo(cutoff, {20, 30});
    dragTo(cutoff, {30, 6});
    QTest::mouseRelease(cutoff, Qt::LeftButton, Qt::NoModifier, {30, 6});
    EXPECT_EQ(cutoff->Position(), 103);

    const auto expected = nrpnSequence(0xB0, 3, {{8, 100}, {8, 101}, {8, 102}, {8, 102}, {8, 103}});
    EXPECT_EQ(receivedByInstrument(expected.size()), expected);
}

TEST_F(JackWindow, NrpnFromTheInstrumentMovesItsFieldAndSendsNothingBack) {
    TDragTweak* pitch = field("DragTweak35"); // ER-1 Synth 1 "pitch", (2, 2)
    ASSERT_NE(pitch->Caption(), "100");
    for (const Message& m : std::vector<Message>{{0xB9, 0x63, 0x02}, {0xB9, 0x62, 0x02}})
        ASSERT_TRUE(instrument->Send(m));
    ASSERT_TRUE(instrument->WaitUntilSent(2s));
    // The address alone moves nothing.
    EXPECT_TRUE(HandleEventsUntil([&] { return form->rxNrpnLsb(9) == 2; }));
    EXPECT_EQ(form->rxNrpnMsb(9), 2);
    EXPECT_NE(pitch->Caption(), "100");

    ASSERT_TRUE(instrument->Send({0xB9, 0x06, 0x64}));
    EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Caption() == "100"; }))
        << pitch->Caption().toStdString();
    EXPECT_EQ(pitch->Position(), 100);

    EXPECT_EQ(receivedByInstrument(0), std::vector<Message>{});
}

// A system-exclusive message that never ends is dropped at the next status byte, and what
// follows is handled as usual; re-choosing the input starts clean too.
TEST_F(JackWindow, UnfinishedSysexThenNrpnStillMovesTheField) {
    TDragTweak* pitch = field("DragTweak35"); // ER-1 Synth 1 "pitch", (2, 2)
    for (int value : {0x20, 0x21}) {
        for (const Message& m :
             std::vector<Message>{{0xF0, 0x42, 0x30, 0x00},
                                  {0xB9, 0x63, 0x02},
                                  {0xB9, 0x62, 0x02},
                                  {0xB9, 0x06, static_cast<unsigned char>(value)}})
            ASSERT_TRUE(instrument->Send(m));
        ASSERT_TRUE(instrument->WaitUntilSent(2s));
        EXPECT_TRUE(HandleEventsUntil([&] { return pitch->Position() == value; }))
            << pitch->Caption().toStdString();
        // A sysex left open when the input is chosen again.
        ASSERT_TRUE(instrument->Send({0xF0, 0x42, 0x30}));
        ASSERT_TRUE(instrument->WaitUntilSent(2s));
        chooseInput(instrument->OutPortName());
        waitUntilInstrumentConnected();
    }
}

TEST_F(JackWindow, GroupSendDeliversTheFieldsInChildOrder) {
    pressFreeSpace("er1synth3");
    ASSERT_EQ(form->currentGroup, group("er1synth3"));
    // A right-click on the free space of EA-1 Part 1 makes it current and opens the menu.
    pressFreeSpace("ea1part1", Qt::RightButton);
    QMenu* menu = form->PopupMenu1;
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
    EXPECT_EQ(form->Sendback1->text(), "Send EA-1 Part 1");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form->Sendback1).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 1000));

    const int lsbs[] = {0, 1, 4, 3, 7, 6, 5, 2, 8, 9, 11, 10, 15, 14, 12, 13, 16};
    const auto& fields = group("ea1part1")->Fields;
    ASSERT_EQ(fields.size(), std::size(lsbs));
    std::vector<std::pair<int, int>> sequences;
    for (std::size_t i = 0; i < fields.size(); ++i)
        sequences.emplace_back(lsbs[i], wireValue(fields[i]));
    const auto expected = nrpnSequence(0xB0, 3, sequences);
    EXPECT_EQ(receivedByInstrument(expected.size()), expected);
}

TEST_F(JackWindow, PatchStoredFromOneGroupAndRecalledIntoAnotherIsDelivered) {
    // Synth 1's values, made to differ from Synth 2's in every field but "level".
    const int positions[] = {2, 75, 75, 1, 2, 30, 127, 10, 1, 90};
    TParamGroup* synth1 = group("er1synth1");
    TParamGroup* synth2 = group("er1synth2");
    ASSERT_EQ(synth1->Fields.size(), std::size(positions));
    for (std::size_t i = 0; i < std::size(positions); ++i)
        synth1->Fields[i]->SetPosition(positions[i]);

    // Typed keys would also play notes; the name is set as text.
    form->ea1synth12->setEditText("over jack");
    QTest::mouseClick(form->LibraryButton("Button6"), Qt::LeftButton); // store Synth 1
    ASSERT_EQ(form->ea1synth12->findText("over jack"), 0);

    // A pick from the list, then Synth 2's recall button.
    QComboBox* box = form->ea1synth12;
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 1000));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(box->model()->index(0, 0)).center());
    ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }, 1000));
    ASSERT_EQ(box->currentIndex(), 0);
    EXPECT_TRUE(instrument->Received().empty()); // storing sends nothing
    QTest::mouseClick(form->LibraryButton("Button11"), Qt::LeftButton);

    const int synth2Lsbs[] = {12, 16, 15, 13, 14, 18, 17, 11, 19, 10};
    std::vector<std::pair<int, int>> sequences;
    for (std::size_t i = 0; i < std::size(synth2Lsbs); ++i) {
        EXPECT_EQ(synth2->Fields[i]->Caption(), synth1->Fields[i]->Caption()) << i;
        sequences.emplace_back(synth2Lsbs[i], wireValue(synth1->Fields[i]));
    }
    const auto expected = nrpnSequence(0xB9, 2, sequences); // `erchannel` starts on index 9
    EXPECT_EQ(receivedByInstrument(expected.size()), expected);
}

TEST_F(JackWindow, KeyPlaysTheNoteOnTheCurrentGroupsChannel) {
    pressFreeSpace("er1synth2"); // the ER-1's channel, index 9
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->window(), form.get());

    QTest::keyPress(focused, Qt::Key_Z);
    ASSERT_TRUE(instrument->WaitForReceived(1, 10s));
    QTest::keyRelease(focused, Qt::Key_Z);
    const auto got = receivedByInstrument(2);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got[0].size(), 3u);
    EXPECT_EQ(got[0][0], 0x99);
    EXPECT_EQ(got[0][1], 0x24); // Z at octave 3 is note 36
    EXPECT_GE(got[0][2], 90);   // velocity 100, give or take 10
    EXPECT_LE(got[0][2], 110);
    EXPECT_EQ(got[1], (Message{0x89, 0x24, 0x00}));
}

} // namespace
