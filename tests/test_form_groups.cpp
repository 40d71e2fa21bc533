#include "support/FormFixture.h"
#include "support/FreeSpace.h"

#include "core/DragStep.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <map>
#include <set>

namespace {

class FormGroupsTest : public FormFixture {
protected:
    void pressFreeSpace(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        ClickFreeSpace(group(name), button);
    }

    // A click that neither drags nor double-clicks: the field takes the focus and its release
    // sends it.
    void pressField(const char* name) {
        TDragTweak* f = field(name);
        QTest::mouseClick(f, Qt::LeftButton, {}, f->rect().center());
    }

    void command(const char* groupName, QAction* item) { chooseFromGroupMenu(groupName, item); }

    // The NRPN sequences sent so far as (status, LSB, value); anything else fails the test.
    std::vector<std::array<int, 3>> sequences(int msb) const {
        std::vector<std::array<int, 3>> out;
        for (const auto& s : sentSequences()) {
            EXPECT_EQ(s.msb, msb);
            out.push_back({s.status, s.lsb, s.value});
        }
        return out;
    }

    // What a field's current value sends as: two-entry lists go out as 0 or 127.
    static int wire(TDragTweak* f) {
        return f->Items().size() == 2 ? f->Position() * 127 : f->Position();
    }
};

TEST_F(FormGroupsTest, MenuNamesTheGroupItActsOn) {
    start();
    EXPECT_EQ(form->currentGroup, group("ea1part1"));
    pressFreeSpace("ea1part2", Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->PopupMenu1->isVisible(); }, 1000));
    EXPECT_EQ(form->currentGroup, group("ea1part2"));
    EXPECT_EQ(form->Random1->text(), "Random EA-1 Part 2");
    EXPECT_EQ(form->Sendback1->text(), "Send EA-1 Part 2");
    EXPECT_EQ(form->Reset1->text(), "Reset EA-1 Part 2");
    // The three commands keep their places; what follows a separator is sound design.
    const QList<QAction*> items = form->PopupMenu1->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.mid(0, 3), (QList<QAction*>{form->Random1, form->Sendback1, form->Reset1}));
    EXPECT_TRUE(items[3]->isSeparator());
    form->PopupMenu1->hide();
}

TEST_F(FormGroupsTest, RandomSendsEveryFieldButTheProtectedOnes) {
    start();
    command("er1synth1", form->Random1);
    std::vector<std::array<int, 3>> expected;
    for (TDragTweak* f : group("er1synth1")->Fields)
        if (f->objectName() != "DragTweak42")
            expected.push_back({0xB9, f->Tag, wire(f)});
    EXPECT_EQ(expected.size(), 9u);
    EXPECT_EQ(sequences(2), expected);
    EXPECT_EQ(field("DragTweak42")->Caption(), "127");

    bus->clearSent();
    field("DragTweak1")->SetPosition(3);
    command("ea1part1", form->Random1);
    EXPECT_EQ(sequences(3).size(), 15u);
    EXPECT_EQ(field("DragTweak1")->Caption(), "3");
    EXPECT_EQ(field("DragTweak5")->Caption(), "127");
}

TEST_F(FormGroupsTest, RandomNeverDrawsTheLastEntry) {
    start();
    // Between them these groups hold every kind of value list.
    const char* const groups[] = {"ea1part1", "er1synth3", "er1a2", "er1efx", "er1oh"};
    constexpr int Rounds = 60;
    std::map<TDragTweak*, std::set<int>> drawn;
    std::map<TDragTweak*, QString> protectedBefore;
    for (const char* name : groups) {
        for (TDragTweak* f : group(name)->Fields)
            if (f->Tag5 == 1)
                protectedBefore[f] = f->Caption();
        command(name, form->Random1);
        for (int round = 0; round < Rounds; ++round) {
            if (round > 0)
                form->Random1->trigger();
            for (TDragTweak* f : group(name)->Fields)
                if (f->Tag5 != 1)
                    drawn[f].insert(f->Position());
        }
    }
    ASSERT_EQ(drawn.size(), 40u);
    for (const auto& [f, positions] : drawn) {
        SCOPED_TRACE(f->objectName().toStdString());
        const int last = static_cast<int>(f->Items().size()) - 1;
        EXPECT_LT(*positions.rbegin(), last);
        if (last <= 5) // short lists: every other entry comes up in 60 draws
            EXPECT_EQ(static_cast<int>(positions.size()), last);
        else // long lists: the draws reach well up the list
            EXPECT_GE(*positions.rbegin(), last * 3 / 4);
    }
    for (const auto& [f, caption] : protectedBefore)
        EXPECT_EQ(f->Caption(), caption) << f->objectName().toStdString();
    // By name, as the user sees it.
    EXPECT_EQ(field("DragTweak58")->Caption(), "sin");
    EXPECT_EQ(field("DragTweak6")->Caption(), "off");
    EXPECT_FALSE(drawn[field("DragTweak4")].count(3));  // "audioin"
    EXPECT_FALSE(drawn[field("DragTweak59")].count(5)); // "env"
    EXPECT_FALSE(drawn[field("DragTweak106")].count(63));
}

TEST_F(FormGroupsTest, SendWalksTheGroupInChildOrderAndChangesNothing) {
    start();
    form->channel->setCurrentIndex(5);
    field("DragTweak6")->SetPosition(1); // distortion "on" goes out as 127
    field("DragTweak17")->SetPosition(2);
    const QStringList before = captionsOf("ea1part1");
    command("ea1part1", form->Sendback1);
    const std::vector<std::array<int, 3>> expected = {
        {0xB5, 0, 25},  {0xB5, 1, 0},   {0xB5, 4, 0},   {0xB5, 3, 0},   {0xB5, 7, 127},
        {0xB5, 6, 127}, {0xB5, 5, 0},   {0xB5, 2, 64},  {0xB5, 8, 100}, {0xB5, 9, 0},
        {0xB5, 11, 64}, {0xB5, 10, 64}, {0xB5, 15, 64}, {0xB5, 14, 0},  {0xB5, 12, 25},
        {0xB5, 13, 75}, {0xB5, 16, 2}};
    EXPECT_EQ(sequences(3), expected);
    EXPECT_EQ(captionsOf("ea1part1"), before);
}

TEST_F(FormGroupsTest, ResetShowsAndSendsEveryDefault) {
    start();
    for (TDragTweak* f : group("er1a1")->Fields)
        f->SetPosition(1);
    command("er1a1", form->Reset1);
    EXPECT_EQ(captionsOf("er1a1"), (QStringList{"63", "127", "64", "off", "64"}));
    EXPECT_EQ(sequences(2),
              (std::vector<std::array<int, 3>>{
                  {0xB9, 88, 63}, {0xB9, 87, 127}, {0xB9, 81, 64}, {0xB9, 89, 0}, {0xB9, 80, 64}}));

    bus->clearSent();
    form->erchannel->setCurrentIndex(0);
    ASSERT_EQ(field("DragTweak115")->Caption(), "0");
    command("er1efx", form->Reset1);
    EXPECT_EQ(captionsOf("er1efx"), (QStringList{"0", "64", "off", "off", "0", "0", "64", "off"}));
    const auto efx = sequences(2);
    ASSERT_EQ(efx.size(), 8u);
    EXPECT_EQ(efx[6], (std::array<int, 3>{0xB0, 106, 64}));
}

TEST_F(FormGroupsTest, CurrentGroupFollowsEnteringAndPressingTheBox) {
    start();
    pressField("DragTweak18");
    EXPECT_EQ(form->currentGroup, group("ea1part2"));
    pressField("DragTweak1");
    ASSERT_EQ(QApplication::focusWidget(), field("DragTweak1"));
    EXPECT_EQ(form->currentGroup, group("ea1part1"));

    pressFreeSpace("er1synth2");
    EXPECT_EQ(form->currentGroup, group("er1synth2"));
    EXPECT_EQ(QApplication::focusWidget(), field("DragTweak1"));
    // The focus never left EA-1 Part 1, so these presses do not enter it again.
    pressField("DragTweak1");
    EXPECT_EQ(form->currentGroup, group("er1synth2"));
    pressField("DragTweak2");
    EXPECT_EQ(form->currentGroup, group("er1synth2"));
    EXPECT_EQ(QApplication::focusWidget(), field("DragTweak2"));
}

TEST_F(FormGroupsTest, APressOnALabelMakesItsGroupCurrentBeforeItsMenuOpens) {
    // Labels cover much of each box; a press on one is a press inside its group.
    const struct {
        const char* before; // the group made current first, by a press on its free space
        const char* group;
        const char* label;
        Qt::MouseButton button;
        const char* caption;
    } cases[] = {
        {"er1clap", "ea1part2", "Porta", Qt::RightButton, "EA-1 Part 2"},
        {"er1synth3", "ea1part2", "Motion Seq Type", Qt::RightButton, "EA-1 Part 2"},
        {"ea1part2", "er1clap", "decay", Qt::RightButton, "ER-1 Clap"},
        {"ea1part1", "er1efx", "Ring synth4-audioIn", Qt::RightButton, "ER-1 EFX"},
        {"er1efx", "ea1part1", "cutoff", Qt::LeftButton, "EA-1 Part 1"},
        {"ea1part1", "er1synth3", "pitch", Qt::MiddleButton, "ER-1 Synth 3"},
    };
    start();
    form->channel->setCurrentIndex(2);
    form->channel2->setCurrentIndex(4);
    form->erchannel->setCurrentIndex(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.label);
        pressFreeSpace(c.before);
        ASSERT_EQ(form->currentGroup, group(c.before));
        TParamGroup* g = group(c.group);
        QLabel* label = nullptr;
        for (QLabel* l : g->findChildren<QLabel*>())
            if (l->text() == QLatin1String(c.label))
                label = l;
        ASSERT_NE(label, nullptr);
        const QPoint at = label->geometry().center();
        ASSERT_EQ(g->childAt(at), label);
        QTest::mouseClick(g->window()->windowHandle(), c.button, {}, g->mapTo(g->window(), at));
        EXPECT_EQ(form->currentGroup, g);
        const int channel = g->Def().channelBox == ParameterMap::ChannelBox::Ea1Part1   ? 2
                            : g->Def().channelBox == ParameterMap::ChannelBox::Ea1Part2 ? 4
                                                                                        : 11;
        EXPECT_EQ(form->engine.Channel, channel);
        QMenu* menu = form->PopupMenu1;
        if (c.button != Qt::RightButton) {
            EXPECT_FALSE(menu->isVisible());
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
        const QString caption = QLatin1String(c.caption);
        EXPECT_EQ(form->Random1->text().toStdString(), ("Random " + caption).toStdString());
        EXPECT_EQ(form->MutateAgain1->text().toStdString(),
                  ("Mutate " + caption + " (Some)").toStdString());
        EXPECT_EQ(form->Explore1->text().toStdString(), ("Explore " + caption + "…").toStdString());
        // The command acts on the group clicked: Send sends its fields in child order.
        bus->clearSent();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form->Sendback1).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 1000));
        std::vector<std::array<int, 2>> expected, got;
        for (TDragTweak* f : g->Fields)
            expected.push_back({g->Def().msb, f->Tag});
        for (const auto& sent : sentSequences())
            got.push_back({sent.msb, sent.lsb});
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FormGroupsTest, EnteringOrPressingAGroupHandsItsChannelToThePlayer) {
    start();
    form->channel->setCurrentIndex(2);
    form->channel2->setCurrentIndex(4);
    form->erchannel->setCurrentIndex(11);
    EXPECT_EQ(form->engine.Channel, 0); // start-up and quiet index changes write no channel

    const struct {
        const char* what;
        const char* target; // a field to press, or a group whose free space is pressed
        Qt::MouseButton button;
        int channel;
        const char* current;
    } steps[] = {
        {"field of EA-1 Part 2", "DragTweak18", Qt::LeftButton, 4, "ea1part2"},
        {"field of ER-1 Synth 1", "DragTweak35", Qt::LeftButton, 11, "er1synth1"},
        {"field of EA-1 Part 1", "DragTweak3", Qt::LeftButton, 2, "ea1part1"},
        {"free space of ER-1 Clap", "er1clap", Qt::LeftButton, 11, "er1clap"},
        {"free space of EA-1 Part 2", "ea1part2", Qt::MiddleButton, 4, "ea1part2"},
        {"free space of ER-1 EFX", "er1efx", Qt::MiddleButton, 11, "er1efx"},
        {"free space of EA-1 Part 1", "ea1part1", Qt::LeftButton, 2, "ea1part1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        form->engine.Channel = 15;
        if (field(step.target))
            pressField(step.target);
        else
            pressFreeSpace(step.target, step.button);
        EXPECT_EQ(form->engine.Channel, step.channel);
        EXPECT_EQ(form->currentGroup, group(step.current));
    }
    // The presses on free space left the focus on the EA-1 Part 1 field.
    EXPECT_EQ(QApplication::focusWidget(), field("DragTweak3"));
}

// A command whose sends fail still sets every field it walks; nothing goes out after the first
// failure, and that one failure is reported.
TEST_F(FormGroupsTest, CommandsSetEveryFieldAndStopSendingAtTheFirstFailure) {
    start();
    for (TDragTweak* f : form->AllFields)
        f->SetPosition(1);
    bus->failSendsWith = "boom";

    enum class Kind { Random, Reset, Send };
    const struct {
        const char* group;
        QAction* TForm1::*item;
        Kind kind;
    } cases[] = {
        {"er1synth1", &TForm1::Random1, Kind::Random},
        {"ea1part1", &TForm1::Random1, Kind::Random}, // "Porta" is passed by
        {"er1a1", &TForm1::Reset1, Kind::Reset},
        {"ea1part2", &TForm1::Sendback1, Kind::Send},
    };
    const ParameterModel& model = form->Model();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        errors.clear();
        command(c.group, form.get()->*c.item);
        EXPECT_EQ(errors, QStringList{"boom."});
        int moved = 0;
        for (TDragTweak* f : group(c.group)->Fields) {
            const int field = f->BoundField();
            const int value = model.value(field);
            moved += value != 1;
            EXPECT_EQ(f->Position(), value);
            if (c.kind == Kind::Reset) {
                EXPECT_EQ(value, DragStep::Clamp(model.def(field).positionDefault,
                                                 model.itemCount(field)));
            }
            if (c.kind == Kind::Send || (c.kind == Kind::Random && model.def(field).keptByRandom)) {
                EXPECT_EQ(value, 1);
            }
        }
        if (c.kind == Kind::Random) {
            EXPECT_GE(moved, 2); // the off/on fields at least, each to off
        }
    }
    EXPECT_TRUE(bus->sent().empty());
}

// A key's release stops the notes its press started, wherever the release lands and whatever
// group or channel the player has moved to meanwhile.
TEST_F(FormGroupsTest, KeyReleasedIntoAPopupStillStopsItsNote) {
    start();
    auto noteOnOff = [this](int channel) {
        const auto out = sent();
        EXPECT_EQ(out.size(), 2u);
        if (out.size() != 2)
            return;
        EXPECT_EQ(out[0][0], 0x90 + channel);
        EXPECT_EQ(out[0][1], 36);
        EXPECT_EQ(out[1], (Bytes{static_cast<unsigned char>(0x80 + channel), 36, 0}));
    };

    // Z held, a right-click opens the menu of an ER-1 group, Z is released into the menu.
    ASSERT_EQ(form->currentGroup, group("ea1part1"));
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Z);
    pressFreeSpace("er1synth1", Qt::RightButton);
    QMenu* menu = form->PopupMenu1;
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
    EXPECT_EQ(form->engine.Channel, 9);
    QTest::keyRelease(menu, Qt::Key_Z);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 1000));
    noteOnOff(0);

    // Z held on the ER-1 channel, a channel box's list opened, Z released into the list.
    bus->clearSent();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Z);
    form->channel->showPopup();
    QWidget* list = form->channel->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 1000));
    QTest::keyRelease(list, Qt::Key_Z);
    form->channel->hidePopup();
    noteOnOff(9);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// A key whose note-on fails shows one error box and plays nothing later. The box takes the
// focus and the window's activation; on X11 the window gets its focus back only after the box
// has gone, so the key, handed on to the window as Qt does with a key the checkbox ignores,
// met no focus there and was played a second time: a note-on with no note-off to follow.
TEST_F(FormGroupsTest, AKeyWhosePressFailedIsNotPlayedAgainWhenTheBoxCloses) {
    start();
    form->showhint1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->showhint1);
    bus->failSendsWith = "Device busy";
    prompts.onError = [this](const QString& text) {
        bus->failSendsWith.clear(); // the instrument is back while the box is up
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Morvish pad"), text, QMessageBox::Ok,
                        form.get());
        QTimer::singleShot(50, &box, &QMessageBox::accept);
        box.exec();
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
    };

    QTest::keyPress(form->showhint1, Qt::Key_X);
    QTest::keyRelease(form->showhint1, Qt::Key_X);
    EXPECT_EQ(errors, QStringList{"Device busy."});
    for (const Bytes& message : sent())
        EXPECT_NE(message[0] & 0xF0, 0x90) << "a note-on went out after the box";
}

} // namespace
