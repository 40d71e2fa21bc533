#pragma once

#include "app/Unit1.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "support/FreeSpace.h"
#include "support/MemoryMidiBackend.h"
#include "support/WindowFixture.h"
#include "support/WindowSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A main window on the in-memory MIDI system, with its settings and library in a temporary
// folder, the error box and the question box replaced by recorders.
class FormFixture : public ::testing::Test, public WindowFixture {
protected:
    void SetUp() override {
        setUpWindowFixture();
        if (HasFatalFailure())
            return;
        bus = std::make_shared<MemoryMidiBus>();
        bus->outputNames = {"Out A", "Out B"};
        bus->inputNames = {"In A", "In B"};
    }

    void TearDown() override { tearDownWindowFixture(); }

    // Stored settings for the next start, as text values in the settings group.
    void store(const QString& key, const QString& value) {
        WindowSupport::StoreSetting(key.toLatin1().constData(), value);
    }
    QString stored(const QString& key) const {
        return WindowSupport::StoredSetting(key.toLatin1().constData());
    }

    // Creates the window with output and input device 0 open (unless `openPorts` is false),
    // shown and active so that focus follows presses.
    TForm1& start(bool openPorts = true) {
        form = WindowSupport::StartMemoryWindow(bus, libraryFolder(),
                                                openPorts
                                                    ? WindowSupport::StoredDevices::OutputAndInput
                                                    : WindowSupport::StoredDevices::None,
                                                &prompts);
        EXPECT_TRUE(showActive());
        bus->clearSent();
        return *form;
    }

    void closeForm() { form.reset(); }

    // Picks an entry the way a user does with the arrow keys, which raises the change handler.
    void choose(QComboBox* box, int index) {
        box->setFocus();
        for (int i = 0; i < 20 && box->currentIndex() != index; ++i)
            QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(box->currentIndex(), index);
    }

    // The NRPN sequences sent so far; anything but whole sequences fails the test.
    std::vector<WindowSupport::NrpnSent> sentSequences() const {
        const auto read = WindowSupport::ReadNrpnSequences(sent());
        EXPECT_TRUE(read.has_value())
            << "not whole NRPN sequences: " << sent().size() << " messages";
        return read.value_or(std::vector<WindowSupport::NrpnSent>{});
    }

    void writeLibrary(const QByteArray& bytes) {
        ASSERT_TRUE(WindowSupport::WriteLibraryFile(libraryPath(), bytes));
    }

    // Everything sent so far, one message per entry.
    std::vector<std::vector<unsigned char>> sent() const {
        std::vector<std::vector<unsigned char>> out;
        for (const auto& s : bus->sent())
            out.push_back(s.bytes);
        return out;
    }

    // The folder the window keeps its library in; a fixture may choose another.
    virtual QString libraryFolder() const { return dir.path(); }
    QString libraryPath() const { return libraryFolder() + QStringLiteral("/morvish.lib"); }
    QByteArray libraryBytes() const {
        QFile file(libraryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The names the library's name box lists.
    QStringList names() const { return WindowSupport::Entries(form->ea1synth12); }

    // Types into the name box as the user would, replacing what it held.
    void typeName(const QString& name) {
        QLineEdit* edit = form->ea1synth12->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        ASSERT_EQ(form->ea1synth12->currentText(), name);
    }

    // Picks the name from the box's drop-down list with the mouse, scrolling a long list to it.
    void pickName(const QString& name) {
        QComboBox* box = form->ea1synth12;
        const int row = box->findText(name, Qt::MatchExactly);
        ASSERT_GE(row, 0) << name.toStdString();
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 1000));
        view->scrollTo(box->model()->index(row, 0));
        const QRect item = view->visualRect(box->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        ASSERT_TRUE(QTest::qWaitFor([view] { return !view->isVisible(); }, 1000));
        ASSERT_EQ(box->currentIndex(), row);
    }

    // Clicks one of the library's store or recall buttons.
    void click(const char* button) {
        QPushButton* b = form->LibraryButton(QLatin1String(button));
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Opens the group's menu with a right-click on its free space and chooses the item, which
    // may stand in a submenu of it (`submenu`).
    void chooseFromGroupMenu(const char* groupName, QAction* item, QMenu* submenu = nullptr) {
        ClickFreeSpace(group(groupName), Qt::RightButton);
        QMenu* menu = form->PopupMenu1;
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 1000));
        if (submenu) {
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(submenu->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitFor([submenu] { return submenu->isVisible(); }, 1000));
            QTest::mouseClick(submenu, Qt::LeftButton, {}, submenu->actionGeometry(item).center());
        } else {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        }
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 1000));
    }

    QStringList captionsOf(const char* groupName) const {
        QStringList texts;
        for (TDragTweak* f : group(groupName)->Fields)
            texts.append(f->Caption());
        return texts;
    }

    // The fields' positions in the window's order.
    std::vector<int> positions() const {
        std::vector<int> out;
        for (const TDragTweak* f : form->AllFields)
            out.push_back(f->Position());
        return out;
    }

    // What sending the fields that differ between two states sends, in the window's order,
    // with the values of `to`, on the channels the window starts with.
    std::vector<WindowSupport::NrpnSent> sendsBetween(const std::vector<int>& from,
                                                      const std::vector<int>& to) const {
        std::vector<WindowSupport::NrpnSent> out;
        for (std::size_t i = 0; i < form->AllFields.size(); ++i) {
            if (from[i] == to[i])
                continue;
            const TDragTweak* f = form->AllFields[i];
            const auto* g = static_cast<const TParamGroup*>(f->parentWidget());
            const int channel = g->Def().channelBox == ParameterMap::ChannelBox::Ea1Part1   ? 0
                                : g->Def().channelBox == ParameterMap::ChannelBox::Ea1Part2 ? 1
                                                                                            : 9;
            const int value = f->Items().size() == 2 ? to[i] * 127 : to[i];
            out.push_back({0xB0 + channel, f->Tag1, f->Tag, value});
        }
        return out;
    }

    std::shared_ptr<MemoryMidiBus> bus;
};

using Bytes = std::vector<unsigned char>;
