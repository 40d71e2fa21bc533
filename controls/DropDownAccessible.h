#pragma once

#include "ShownTextAccessible.h"

#include <QAccessibleWidget>
#include <QList>

#include <vector>

class QComboBox;

// What a screen reader sees of a drop-down list (a QComboBox that takes no typing): a combo
// box named by its accessible name ("EA-1 Part 1 channel", "MIDI output"), whose value and
// read-only text are the entry it shows ("1", without the blank the channel entries start
// with), and whose children are its entries as list items, the shown one selected.
//
// Qt's own interface names such a box by its shown entry on Linux, and its one child is the
// list of the closed popup. The accessibility bus of Qt 6.4 offers no selection to a reader,
// so a reader takes the shown entry from the box's text. When the shown entry changes while
// the box has the focus (Up and Down, a pick in the list, the program), the entry that is now
// shown takes the focus as the bus sees it, which is what makes a reader say it.
class DropDownAccessible : public QAccessibleWidget, public ShownTextAccessible {
public:
    explicit DropDownAccessible(QComboBox* box);
    ~DropDownAccessible() override;

    // Makes every drop-down list of the program use this interface (once per program; later
    // calls do nothing). Boxes that take typing keep Qt's own.
    static void Install();

    // The entry as a screen reader is to hear it: the entry's text without the blanks around it.
    static QString EntryText(const QComboBox* box, int row);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    using ShownTextAccessible::text; // the text interface's text(start, end)

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

    // The shown entry, the text the bus hands a reader.
    QString ShownText() const override;

private:
    QComboBox* box() const;
    // Announces a new shown entry: its text changed, and it takes the focus while the box has it.
    void shownEntryChanged(int row);
    // Forgets the entries past the box's count.
    void trimEntries() const;

    // The entries' interfaces, made on first use and kept (registered with Qt's cache) while
    // their row exists.
    mutable std::vector<QAccessible::Id> entries_;
    QString shown_; // the entry announced last
    QList<QMetaObject::Connection> connections_;
};
