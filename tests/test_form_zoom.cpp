/*
 * Checks how a form scales between 100 % and 300 % in steps of 25. A test starts the form, changes
 * the zoom through shortcuts, menu actions or SetZoom, and then measures widgets, fonts and
 * windows, mostly against sizes taken at 100 % or computed from ParameterMap. Closing and starting
 * the form again exercises the stored zoom, and moving it between two named screens exercises the
 * limit a small screen sets. Widgets can be reached only after start, and sizes to compare with
 * must be read before the first zoom.
 */
#include "support/FormFixture.h"
#include "support/Mouse.h"

#include "controls/LibraryWindow.h"
#include "controls/MidiMonitor.h"
#include "core/ParameterMap.h"
#include "core/Zoom.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyleOption>
#include <QTableView>
#include <QToolTip>
#include <QWindow>

#include <map>

namespace {

using WindowSupport::NrpnSent;

// Holds the helpers the tests share. They read the live form, so each needs a form that has been
// started.
class FormZoom : public FormFixture {
protected:
    // Every control of the layout with its place in the layout area and its font size.
    struct Look {
        QRect geometry;
        // QFont gives -1 here for a font sized in points, so the doubling check below can hold
        // only for fonts sized in pixels.
        int pixelSize;
        // Lets a single EXPECT_EQ compare two whole maps of looks.
        bool operator==(const Look&) const = default;
    };
    // Two snapshots can be compared only while no widget is added or removed in between, because
    // unnamed widgets are told apart by their order in findChildren. Widgets sharing an object
    // name would share one entry, the last one winning.
    std::map<QString, Look> looks() const {
        std::map<QString, Look> out;
        int unnamed = 0;
        for (QWidget* w : form->LayoutArea->findChildren<QWidget*>()) {
            // findChildren also returns children that are windows of their own, and their content
            // has no place in the layout area.
            if (w->window() != form.get())
                continue;
            QString name = w->objectName();
            // One counter serves all classes, giving for example "QLabel #1" and then "QWidget
            // #2". The class name comes first because the growth test recognises unnamed labels by
            // that prefix.
            if (name.isEmpty())
                name = QStringLiteral("%1 #%2").arg(w->metaObject()->className()).arg(++unnamed);
            // Mapped to the layout area rather than taken from geometry(), which is relative to
            // the parent and would hide a group that moved.
            out[name] = {QRect(w->mapTo(form->LayoutArea, QPoint(0, 0)), w->size()),
                         w->font().pixelSize()};
        }
        return out;
    }

    // Sends the key with Ctrl to the widget that has the focus, as a real key press would go, or
    // to the form when none has it.
    void key(Qt::Key k) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, k, Qt::ControlModifier);
    }

    // A font's size in its own unit, points or pixels.
    static double sizeOf(const QFont& font) {
        // A QFont holds only one of the two sizes and reports -1 for the other. Results compare
        // only between fonts that use the same unit.
        return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    }

    // Puts the window on the screen of that name, where its zoom takes that screen's size.
    void moveTo(const char* name) {
        QScreen* to = nullptr;
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == QLatin1String(name))
                to = screen;
        ASSERT_NE(to, nullptr) << name << ": the test's screens are missing";
        form->windowHandle()->setScreen(to);
        form->move(to->availableGeometry().topLeft() + QPoint(20, 40));
        // The screen change can arrive through the event loop, so this handles events until the
        // form reports the new screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->screen() == to; }));
    }

    // Returns the first field with at least that many entries, or null when there is none, which
    // the caller has to check.
    TDragTweak* fieldWithEntries(int count) const {
        for (TDragTweak* f : form->AllFields)
            if (f->Items().size() >= count)
                return f;
        return nullptr;
    }
};

TEST_F(FormZoom, ViewMenuComesAfterEditWithItsShortcuts) {
    start(false);
    QStringList titles;
    for (QAction* menu : form->MainMenu->actions())
        titles.append(menu->text());
    // Fatal on failure, because the menu is fetched by this fixed index below.
    ASSERT_EQ(titles.indexOf("&View"), 2) << titles.join(", ").toStdString();
    EXPECT_EQ(titles.indexOf("&Edit"), 1);
    const QMenu* view = form->MainMenu->actions()[2]->menu();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->actions().mid(0, 3),
              (QList<QAction*>{form->ZoomInAction, form->ZoomOutAction, form->ActualSizeAction}));
    EXPECT_EQ(view->actions().last(), form->ZoomLimitAction);
    EXPECT_FALSE(form->ZoomLimitAction->isVisible()) << "every step fits the large screen";
    EXPECT_EQ(form->ZoomInAction->text(), "Zoom In");
    EXPECT_EQ(form->ZoomOutAction->text(), "Zoom Out");
    EXPECT_EQ(form->ActualSizeAction->text(), "Actual Size");
    EXPECT_EQ(form->ZoomInAction->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")}));
    EXPECT_EQ(form->ZoomOutAction->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+-")});
    EXPECT_EQ(form->ActualSizeAction->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+0")});
}

TEST_F(FormZoom, ShortcutsStepThroughTheRangeWithoutPlayingNotes) {
    start();
    EXPECT_EQ(form->ZoomPercent(), 100);
    EXPECT_FALSE(form->ZoomOutAction->isEnabled());
    EXPECT_FALSE(form->ActualSizeAction->isEnabled());
    // From the window, and from a field that has the focus, where keys also play notes.
    QTest::mouseClick(field("DragTweak9"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    bus->clearSent();
    std::vector<int> seen;
    // Eight steps lead from 100 to 300; the ninth press shows that the zoom stays at the top.
    for (int i = 0; i < 9; ++i) {
        // Alternates the two Zoom In shortcuts, so both are proved to work.
        key(i % 2 ? Qt::Key_Plus : Qt::Key_Equal);
        seen.push_back(form->ZoomPercent());
    }
    EXPECT_EQ(seen, (std::vector<int>{125, 150, 175, 200, 225, 250, 275, 300, 300}));
    EXPECT_FALSE(form->ZoomInAction->isEnabled());
    key(Qt::Key_Minus);
    EXPECT_EQ(form->ZoomPercent(), 275);
    EXPECT_TRUE(form->ZoomInAction->isEnabled());
    key(Qt::Key_0);
    EXPECT_EQ(form->ZoomPercent(), 100);
    // Already at the bottom of the range, so this press must change nothing.
    key(Qt::Key_Minus);
    EXPECT_EQ(form->ZoomPercent(), 100);
    form->ZoomInAction->trigger();
    form->ZoomOutAction->trigger();
    EXPECT_EQ(form->ZoomPercent(), 100);
    // With Ctrl the keypad's plus and minus zoom, and step no field.
    TDragTweak* cutoff = field("DragTweak9");
    // Without the focus on this field, an unchanged caption would prove nothing about its own
    // handling of plus and minus.
    ASSERT_TRUE(cutoff->hasFocus());
    const QString caption = cutoff->Caption();
    QTest::keyClick(cutoff, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->ZoomPercent(), 125);
    QTest::keyClick(cutoff, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(form->ZoomPercent(), 100);
    EXPECT_EQ(cutoff->Caption(), caption);
    // Covers every key since clearSent near the top, not just the keypad ones.
    EXPECT_TRUE(sent().empty()) << sent().size() << " messages";
}

TEST_F(FormZoom, LayoutTextAndWindowGrowTogetherAndComeBackExactly) {
    start(false);
    // The reference for both the doubling and the exact return, so it is taken before any zoom.
    const std::map<QString, Look> actual = looks();
    const QSize actualWindow = form->size();
    const int actualBar = form->MainMenu->height();
    // A focused field is bold, and stays bold at every zoom.
    QTest::mouseClick(field("DragTweak9"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_TRUE(field("DragTweak9")->font().bold());

    form->SetZoom(200);
    // The menu bar's height follows its font and style, so it is measured instead of assumed to
    // double. The expected positions and window height build on it.
    const int bar = form->MainMenu->height();
    EXPECT_GT(bar, actualBar);
    // The layout area is 706 x 520 at 100 %, which doubles to 1412 x 1040.
    EXPECT_EQ(form->LayoutArea->geometry(), QRect(0, bar, 1412, 1040));
    EXPECT_EQ(form->size(), QSize(1412, 1040 + bar));
    EXPECT_EQ(form->MainMenu->font().pixelSize(), 22);
    for (const auto& g : ParameterMap::groups()) {
        EXPECT_EQ(form->Group(g.nameText())->geometry(),
                  QRect(2 * g.x, 2 * g.y, 2 * g.width, 2 * g.height));
        EXPECT_EQ(form->Group(g.nameText())->font().pixelSize(), 22);
        for (const auto& f : g.fields) {
            SCOPED_TRACE(f.name);
            const TDragTweak* w = form->Field(f.nameText());
            // A field's coordinates count from its group, so the group's own offset is added
            // before doubling.
            EXPECT_EQ(QRect(w->mapTo(form->LayoutArea, QPoint(0, 0)), w->size()),
                      QRect(2 * (g.x + f.x), 2 * (g.y + f.y), 2 * f.width,
                            2 * ParameterMap::FieldHeight));
            EXPECT_EQ(w->font().pixelSize(), 18);
        }
    }
    EXPECT_TRUE(field("DragTweak9")->font().bold());
    // Everything else at twice its place and size, text included; a label or a check box
    // fits its text.
    for (const auto& [name, look] : looks()) {
        SCOPED_TRACE(name.toStdString());
        // at() throws for a name missing from the first snapshot, so a widget created by zooming
        // fails the test.
        const Look& before = actual.at(name);
        EXPECT_EQ(look.pixelSize, 2 * before.pixelSize);
        EXPECT_EQ(look.geometry.topLeft(), 2 * before.geometry.topLeft());
        if (form->LayoutArea->findChild<QCheckBox*>(name)) {
            // A check box as high; its width is its text's (see the next test).
            EXPECT_EQ(look.geometry.height(), 2 * before.geometry.height());
        } else if (!name.startsWith(QLatin1String("QLabel"))) {
            EXPECT_EQ(look.geometry.size(), 2 * before.geometry.size());
        } else {
            // Text widths do not scale exactly with the font size, hence 4 pixels of slack: a
            // label 50 wide may become 96 to 104.
            EXPECT_GE(look.geometry.width(), 2 * before.geometry.width() - 4);
            EXPECT_LE(look.geometry.width(), 2 * before.geometry.width() + 4);
        }
    }

    // Through every step and back: each control where it started, at its size.
    for (int percent = 125; percent <= 300; percent += 25)
        form->SetZoom(percent);
    // Jumps straight from 300 to 100. Rounding at steps such as 125 must leave no trace, since the
    // comparison below is exact.
    form->SetZoom(100);
    EXPECT_EQ(looks(), actual);
    EXPECT_EQ(form->size(), actualWindow);
    EXPECT_EQ(form->MainMenu->height(), actualBar);
    EXPECT_TRUE(field("DragTweak9")->font().bold());
}

TEST_F(FormZoom, TheZoomComesBackAtTheNextStart) {
    start(false);
    key(Qt::Key_Equal);
    key(Qt::Key_Equal);
    ASSERT_EQ(form->ZoomPercent(), 150);
    closeForm();
    EXPECT_EQ(stored("zoom"), "150");

    start(false);
    EXPECT_EQ(form->ZoomPercent(), 150);
    // One and a half times 706 x 520.
    EXPECT_EQ(form->LayoutArea->size(), QSize(1059, 780));
    // 9 pixels at 150 % come to 13.5, so the expected size takes its rounding from Zoom::Scale.
    EXPECT_EQ(field("DragTweak9")->font().pixelSize(), Zoom::Scale(9, 150));
    EXPECT_TRUE(form->ActualSizeAction->isEnabled());
    // Each field keeps a zoom value of its own, which must also be set when the form starts
    // zoomed.
    for (TDragTweak* f : form->AllFields)
        EXPECT_EQ(f->Zoom, 150) << f->objectName().toStdString();
    closeForm();

    // A stored value between the steps or out of the range starts at actual size.
    for (const char* value : {"130", "325", "50", "big"}) {
        // Stored before start, which is when the form reads it. 130 lies between two steps, 325
        // and 50 lie outside the range, and "big" is no number.
        store(QStringLiteral("zoom"), QLatin1String(value));
        start(false);
        EXPECT_EQ(form->ZoomPercent(), 100) << value;
        EXPECT_EQ(form->LayoutArea->size(), QSize(706, 520)) << value;
        closeForm();
    }
}

TEST_F(FormZoom, ADragStepsPerTheZoomedDistanceAndSendsWhatItShows) {
    start();
    // Asks for many entries so that position 40 plus 12 steps stays well inside the list and the
    // end cannot cut the drag short.
    TDragTweak* f = fieldWithEntries(128);
    ASSERT_NE(f, nullptr);
    // The same 12 pixels make 12 steps at 100 % but 6 at 200 %, where one step takes two pixels.
    for (const auto& [percent, steps] : {std::pair{100, 12}, std::pair{200, 6}}) {
        form->SetZoom(percent);
        f->SetPosition(40);
        // Cleared after SetPosition, so that only messages from the drag are looked at.
        bus->clearSent();
        // Twelve moves of one pixel each, as a slow hand makes them.
        Mouse::DragSteps(f, QPoint(f->width() / 2, f->height() / 2), QPoint(1, 0), 12);
        EXPECT_EQ(f->Position(), 40 + steps) << percent;
        const std::vector<NrpnSent> sends = sentSequences();
        ASSERT_FALSE(sends.empty()) << percent;
        EXPECT_EQ(sends.back().lsb, f->Tag) << percent;
        // Only the last message is compared, as it must match the position the field ends on.
        EXPECT_EQ(sends.back().value, 40 + steps) << percent;
    }
}

TEST_F(FormZoom, EveryLabelAndCheckBoxHoldsItsTextAtEveryStep) {
    start(false);
    for (int percent = Zoom::Minimum; percent <= Zoom::Maximum; percent += Zoom::Step) {
        form->SetZoom(percent);
        // If the screen held the zoom back, the checks below would measure one step under the name
        // of another.
        ASSERT_EQ(form->ZoomPercent(), percent);
        for (QLabel* label : form->LayoutArea->findChildren<QLabel*>()) {
            // A wrapped label may be narrower than its whole text on one line, so the width check
            // does not apply to it.
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(
                QStringLiteral("%1 % \"%2\"").arg(percent).arg(label->text()).toStdString());
            const QFontMetrics metrics = label->fontMetrics();
            EXPECT_GE(label->contentsRect().width(), metrics.horizontalAdvance(label->text()));
            EXPECT_GE(label->contentsRect().height(), metrics.height());
            // A label's geometry is relative to its parent, so the parent's rectangle is the one
            // that must contain it.
            EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
        }
        for (QCheckBox* box : form->LayoutArea->findChildren<QCheckBox*>()) {
            SCOPED_TRACE(QStringLiteral("%1 % \"%2\"").arg(percent).arg(box->text()).toStdString());
            QStyleOptionButton option;
            // Copies the widget's state, rectangle and font metrics, but not its text, which is
            // set separately. The style then tells where it puts the tick box and the text.
            option.initFrom(box);
            option.text = box->text();
            const QRect tick =
                box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QRect text =
                box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            EXPECT_TRUE(box->rect().contains(tick)) << "the box itself is cut";
            EXPECT_GE(text.width(), box->fontMetrics().horizontalAdvance(box->text()));
            EXPECT_TRUE(form->LayoutArea->rect().contains(box->geometry()));
        }
    }
}

TEST_F(FormZoom, NoTextRunsIntoTheOneBesideItAtAnyStep) {
    start(false);
    for (int percent = Zoom::Minimum; percent <= Zoom::Maximum; percent += Zoom::Step) {
        form->SetZoom(percent);
        std::vector<QWidget*> texts;
        for (QLabel* label : form->LayoutArea->findChildren<QLabel*>())
            if (!label->wordWrap() && !label->text().isEmpty())
                texts.push_back(label);
        for (QCheckBox* box : form->LayoutArea->findChildren<QCheckBox*>())
            texts.push_back(box);
        // Comparing the pointers takes each pair once and never a widget with itself. Both need
        // the same parent, since only then do their geometries share coordinates.
        for (QWidget* a : texts)
            for (QWidget* b : texts)
                if (a < b && a->parentWidget() == b->parentWidget()) {
                    // Rectangles that merely touch do not intersect: one covering x 0 to 49 and
                    // the next starting at 50 pass.
                    EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                        << percent << " % \"" << a->property("text").toString().toStdString()
                        << "\" and \"" << b->property("text").toString().toStdString() << "\"";
                }
    }
}

TEST_F(FormZoom, HintsAndTheOtherWindowsFollowTheZoom) {
    start(false);
    // Both sizes are read before anything is zoomed and serve as the reference for the rest of the
    // test.
    const double hint = sizeOf(QToolTip::font());
    const double text = sizeOf(QApplication::font());
    form->MonitorClick(); // built at 100 %, zoomed later
    form->SetZoom(200);
    form->ManageLibraryClick(); // built while zoomed
    form->KeyboardMapClick();
    EXPECT_DOUBLE_EQ(sizeOf(QToolTip::font()), 2 * hint);
    // The pointers are copied here, so all three windows must have been built by now.
    const std::pair<const char*, QWidget*> windows[] = {{"monitor", form->Monitor},
                                                        {"library", form->LibraryManager},
                                                        {"keyboard map", form->KeyboardMapWindow}};
    for (const auto& [name, window] : windows) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_DOUBLE_EQ(sizeOf(window->font()), 2 * text) << name;
    }
    // The monitor's lines are as high as their text.
    auto* lines = form->Monitor->findChild<QTableView*>(QStringLiteral("MonitorLines"));
    ASSERT_NE(lines, nullptr);
    // The 4 pixels added to the font's height stay the same at 200 % and at 100 %.
    EXPECT_EQ(lines->verticalHeader()->defaultSectionSize(), lines->fontMetrics().height() + 4);

    form->SetZoom(100);
    EXPECT_DOUBLE_EQ(sizeOf(QToolTip::font()), hint);
    for (const auto& [name, window] : windows)
        EXPECT_DOUBLE_EQ(sizeOf(window->font()), text) << name;
    EXPECT_EQ(lines->verticalHeader()->defaultSectionSize(), lines->fontMetrics().height() + 4);
    closeForm();
    // The tooltip font belongs to the whole process, so a size left behind would reach later forms
    // and tests.
    EXPECT_DOUBLE_EQ(sizeOf(QToolTip::font()), hint) << "the next window starts from 100 %";
}

TEST_F(FormZoom, OnASmallScreenTheZoomStopsAtTheLargestStepThatFitsAndTheMenuSaysSo) {
    start(false);
    // 1280 x 1024: at 200 % the window would be 1412 wide.
    ASSERT_NO_FATAL_FAILURE(moveTo("Small"));
    // 175 % makes the layout 1235.5 wide, which fits into 1280.
    EXPECT_EQ(form->LargestZoom(), 175);
    form->SetZoom(300);
    EXPECT_EQ(form->ZoomPercent(), 175);
    EXPECT_FALSE(form->ZoomInAction->isEnabled());
    EXPECT_TRUE(form->ZoomLimitAction->isVisible());
    EXPECT_FALSE(form->ZoomLimitAction->isEnabled());
    EXPECT_EQ(form->ZoomLimitAction->text(), "Zoom In stops at 175 % to fit the screen");
    // Triggering a disabled action does nothing, so the zoom must stay where it is.
    form->ZoomInAction->trigger();
    EXPECT_EQ(form->ZoomPercent(), 175);
    // What gets stored is the zoom reached, not the 300 asked for, and it is there before the form
    // closes.
    EXPECT_EQ(stored("zoom"), "175");
    // All of it on the screen, the library's buttons at the bottom included.
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_TRUE(
        screen.contains(QRect(form->frameGeometry().topLeft(), form->size() + QSize(8, 27))))
        << form->frameGeometry().width() << " x " << form->frameGeometry().height();
    for (QPushButton* button : form->libbox->findChildren<QPushButton*>()) {
        // Hidden buttons are not shown at any place on the screen, so there is nothing to check.
        if (button->isHidden())
            continue;
        EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
            << button->objectName().toStdString();
    }

    // On the large screen every step is open again.
    ASSERT_NO_FATAL_FAILURE(moveTo("Large"));
    // Asks for the same 300 % that was cut to 175 on the small screen, showing that the limit
    // follows the current screen.
    form->SetZoom(300);
    EXPECT_EQ(form->ZoomPercent(), 300);
    EXPECT_FALSE(form->ZoomLimitAction->isVisible());
}

} // namespace
