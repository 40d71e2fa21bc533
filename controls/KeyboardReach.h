#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class TDragTweak;
class TParamGroup;

// The keys that reach the fields without the mouse and without a note key: F6 moves the focus
// into the fields (the current group's first field as it reads; from a field, the next
// group's), Shift+F6 to the previous group's first field, Left and Right from field to field
// in reading order (group by group, each group's rows from the top, each row from the left).
// The fields step themselves (Up, Down, Page Up, Page Down, Home, End). Shift+F10 or the
// Menu key opens the current group's menu, as a right-click does. Escape in a menu of the menu
// bar closes it and gives the keyboard back to the control that had it, and Escape on the bar
// itself (after Alt alone) also reaches All notes off.
class KeyboardReach : public QObject {
    Q_OBJECT
public:
    // What the keys reach in the window that builds this.
    struct Window {
        QWidget* window;
        QMenuBar* menuBar;
        QAction* allNotesOff;
        const std::vector<TParamGroup*>* groups; // as they stand in the window
        std::function<TParamGroup*()> currentGroup;
        std::function<QMenu*()> groupMenu;
    };
    // Adds its commands to `menu`; the window's menu bar, All notes off and its fields must
    // exist.
    KeyboardReach(Window window, QMenu* menu);

    QAction* NextGroupAction = nullptr;
    QAction* PreviousGroupAction = nullptr;
    QAction* GroupMenuAction = nullptr; // Shift+F10 or the Menu key

    // Moves the focus to the first field of the group `step` groups after the focused field's,
    // or into the current group when no field has the focus.
    void FocusGroup(int step);
    // Moves the focus from `field` to the field `step` places away in reading order, round
    // from the last to the first.
    void FocusNextField(TDragTweak* field, int step);
    // Opens the current group's menu below the focused field (or below the group's caption).
    void OpenGroupMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focus(TDragTweak* field);
    // Closes `menu`, one of the bar's own, and takes the bar out of its keyboard state.
    void closeBarMenu(QMenu* menu);
    // Every field, group by group, each group's rows from the top and each row from the left.
    std::vector<TDragTweak*> readingOrder() const;

    Window window_;
    QMenuBar* menuBar_;
    QPointer<QAction> allNotesOff_;
    QPointer<QWidget> beforeBar_; // the control that had the keyboard when the bar took it
};
