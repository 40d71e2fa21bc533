#include "KeyboardReach.h"

#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/ReadingOrder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <utility>

KeyboardReach::KeyboardReach(Window window, QMenu* menu)
    : QObject(window.window), window_(std::move(window)), menuBar_(window_.menuBar),
      allNotesOff_(window_.allNotesOff) {
    menu->addSeparator();
    NextGroupAction = menu->addAction(QStringLiteral("Go to fields / next group"));
    NextGroupAction->setObjectName(QStringLiteral("NextGroupAction"));
    NextGroupAction->setShortcut(QKeySequence(Qt::Key_F6));
    connect(NextGroupAction, &QAction::triggered, this, [this] { FocusGroup(1); });
    PreviousGroupAction = menu->addAction(QStringLiteral("Go to previous group"));
    PreviousGroupAction->setObjectName(QStringLiteral("PreviousGroupAction"));
    PreviousGroupAction->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(PreviousGroupAction, &QAction::triggered, this, [this] { FocusGroup(-1); });
    // The keys that open a context menu, for the group menu that a right-click opens.
    GroupMenuAction = menu->addAction(QStringLiteral("Group menu"));
    GroupMenuAction->setObjectName(QStringLiteral("GroupMenuAction"));
    GroupMenuAction->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    connect(GroupMenuAction, &QAction::triggered, this, [this] { OpenGroupMenu(); });

    for (TParamGroup* group : *window_.groups)
        for (TDragTweak* field : group->Fields)
            field->OnFocusStep = [this](TDragTweak* sender, int step) {
                FocusNextField(sender, step);
            };
    menuBar_->installEventFilter(this);
    for (QAction* title : menuBar_->actions())
        if (QMenu* barMenu = title->menu())
            barMenu->installEventFilter(this);
    // The bar takes the keyboard when a menu opens from it by a key (Alt and a letter) and
    // gives it back when it leaves its keyboard state; this is the control it gives it to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now == menuBar_ && old && old != menuBar_ && old->window() == window_.window)
            beforeBar_ = old;
    });
}

void KeyboardReach::closeBarMenu(QMenu* menu) {
    // Left to itself, the menu's Escape leaves the bar holding the keyboard with the menu's
    // title current but not lit, and the next Up or Down opens the menu again. Desktops close
    // the menu and hand the keys back to the control that had them.
    menu->hide();
    if (!menuBar_->hasFocus())
        return;
    if (beforeBar_ && beforeBar_->isEnabled() && beforeBar_->isVisible())
        beforeBar_->setFocus(Qt::MenuBarFocusReason); // the bar leaves its keyboard state
    else
        menuBar_->clearFocus();
}

void KeyboardReach::focus(TDragTweak* field) {
    field->setFocus(Qt::TabFocusReason);
}

void KeyboardReach::FocusGroup(int step) {
    const auto& groups = *window_.groups;
    if (groups.empty())
        return;
    auto* field = qobject_cast<TDragTweak*>(QApplication::focusWidget());
    const bool inFields = field && field->window() == window_.window;
    TParamGroup* const current = window_.currentGroup();
    TParamGroup* from = current ? current : groups.front();
    if (inFields)
        from = qobject_cast<TParamGroup*>(field->parentWidget());
    const auto at = std::find(groups.begin(), groups.end(), from);
    int index = at == groups.end() ? 0 : static_cast<int>(at - groups.begin());
    if (inFields) {
        const int count = static_cast<int>(groups.size());
        index = ((index + step) % count + count) % count;
    }
    // The group's first field as it reads, top left.
    const TParamGroup* to = groups[std::size_t(index)];
    for (TDragTweak* first : readingOrder()) {
        if (first->parentWidget() == to) {
            focus(first);
            return;
        }
    }
}

void KeyboardReach::OpenGroupMenu() {
    TParamGroup* const current = window_.currentGroup();
    QMenu* const groupMenu = window_.groupMenu();
    if (!current || !groupMenu)
        return;
    // Below the focused field, or the current group's caption when no field has the focus.
    auto* field = qobject_cast<TDragTweak*>(QApplication::focusWidget());
    const QWidget* at =
        field && field->parentWidget() == current ? static_cast<QWidget*>(field) : current;
    groupMenu->popup(at->mapToGlobal(QPoint(0, at->height())));
}

std::vector<TDragTweak*> KeyboardReach::readingOrder() const {
    // Read from the fields' places each time: they move together with the zoom, and the
    // order with them.
    std::vector<TDragTweak*> fields;
    std::vector<ReadingOrder::Box> boxes;
    const auto& groups = *window_.groups;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        for (TDragTweak* field : groups[group]->Fields) {
            fields.push_back(field);
            boxes.push_back({static_cast<int>(group), field->geometry()});
        }
    }
    std::vector<TDragTweak*> ordered;
    for (int i : ReadingOrder::Of(boxes))
        ordered.push_back(fields[std::size_t(i)]);
    return ordered;
}

void KeyboardReach::FocusNextField(TDragTweak* field, int step) {
    const std::vector<TDragTweak*> order = readingOrder();
    const auto at = std::find(order.begin(), order.end(), field);
    if (at == order.end())
        return;
    const int count = static_cast<int>(order.size());
    const int index = ((static_cast<int>(at - order.begin()) + step) % count + count) % count;
    focus(order[std::size_t(index)]);
}

bool KeyboardReach::eventFilter(QObject* watched, QEvent* event) {
    // (Only the bar, its menus and the action are read here: they still have events while the
    // window is destroyed.)
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    if (auto* menu = qobject_cast<QMenu*>(watched)) {
        if (menu->isVisible() && menuBar_->actions().contains(menu->menuAction())) {
            closeBarMenu(menu);
            return true;
        }
        return false;
    }
    // Alt alone leaves the bar holding the keyboard, its first title lit, and the bar takes
    // the next Escape for leaving that state: the shortcut never sees it. Here that Escape
    // also stops the notes, as it does anywhere else in the window.
    if (watched == menuBar_ && allNotesOff_ && !QApplication::activePopupWidget())
        allNotesOff_->trigger();
    return false;
}
