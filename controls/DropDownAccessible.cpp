/*
 * Gives assistive tools a view of combo boxes that take no typing. Install registers a factory
 * that answers Qt's request for a box's interface with a DropDownAccessible; child() then makes
 * the interface of an entry when it is first asked for. The ids of those interfaces stand in
 * entries_ at the position of their row, so lookups, trimming and focus all rest on position
 * equalling row. A new current index runs through shownEntryChanged, which sends the events, while
 * changes in the box's model run through trimEntries.
 */
#include "DropDownAccessible.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// One entry of a drop-down list: a list item named by the entry's text, selected when it is
// the shown one, and focused when it is shown in a box that has the focus.
class EntryAccessible : public QAccessibleInterface {
public:
    // Holds the row, not the text, so after a change in the list the same object speaks for
    // whatever entry now stands there.
    EntryAccessible(QComboBox* box, int row) : box_(box), row_(row) {}

    // The QPointer turns null when the box is destroyed. With three entries row 2 is valid and row
    // 3 is not.
    bool isValid() const override { return box_ && row_ < box_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return box_ ? box_->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return box_ ? QAccessible::queryAccessibleInterface(box_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!box_ || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return DropDownAccessible::EntryText(box_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}
    // The box's own rectangle stands for whichever entry is asked about, shown or not; a hidden
    // box gives an empty one.
    QRect rect() const override {
        if (!box_ || !box_->isVisible())
            return {};
        return QRect(box_->mapToGlobal(QPoint(0, 0)), box_->size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool shown = box_->currentIndex() == row_;
        s.selectable = true;
        s.selected = shown;
        s.focusable = shown;
        s.focused = shown && box_->hasFocus();
        // With index 2 current, row 2 is selected and visible, while row 1 is reported as
        // invisible even on a visible box.
        s.invisible = !shown || !box_->isVisible();
        s.disabled = !box_->isEnabled();
        return s;
    }

private:
    QPointer<QComboBox> box_;
    int row_;
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    // Qt tries the names of an object's class and then of its base classes, so a subclass of
    // QComboBox arrives here under this name too. Null leaves the object to Qt's other factories.
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType())
        return nullptr;
    auto* box = static_cast<QComboBox*>(object);
    if (box->isEditable())
        return nullptr;
    return new DropDownAccessible(box);
}

} // namespace

DropDownAccessible::DropDownAccessible(QComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox), shown_(EntryText(box, box->currentIndex())) {
    connections_.append(QObject::connect(box, &QComboBox::currentIndexChanged, box,
                                         [this](int row) { shownEntryChanged(row); }));
    QAbstractItemModel* model = box->model();
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connections_.append(QObject::connect(
            model, signal, box, [this](const QModelIndex&, int, int) { trimEntries(); }));
    connections_.append(
        QObject::connect(model, &QAbstractItemModel::modelReset, box, [this] { trimEntries(); }));
}

// The lambdas capture this but are bound to the box, which may outlive this interface, so they are
// cut first. Qt's cache owns the registered entries and deletes them by id; an id of 0 marks a row
// nobody asked for.
DropDownAccessible::~DropDownAccessible() {
    for (const QMetaObject::Connection& c : connections_)
        QObject::disconnect(c);
    for (QAccessible::Id id : entries_)
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
}

void DropDownAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    (void)installed;
}

// Row -1, a box with no current entry, gives empty text, so callers can pass currentIndex()
// unchecked.
QString DropDownAccessible::EntryText(const QComboBox* box, int row) {
    if (row < 0 || row >= box->count())
        return {};
    return box->itemText(row).trimmed();
}

QComboBox* DropDownAccessible::box() const {
    return static_cast<QComboBox*>(widget());
}

void* DropDownAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The caller gets a void pointer and reads it as the text interface, so it must hold the
    // address of that base; a plain this could point elsewhere in the object.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString DropDownAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return EntryText(box(), box()->currentIndex());
    return QAccessibleWidget::text(t);
}

int DropDownAccessible::childCount() const {
    return box()->count();
}

QAccessibleInterface* DropDownAccessible::child(int index) const {
    if (index < 0 || index >= box()->count())
        return nullptr;
    // Asking for row 4 first makes five slots, of which rows 0 to 3 stay 0 until they are asked
    // for.
    if (entries_.size() <= std::size_t(index))
        entries_.resize(std::size_t(index) + 1, 0);
    QAccessible::Id& id = entries_[index];
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new EntryAccessible(box(), index));
    return QAccessible::accessibleInterface(id);
}

int DropDownAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    // Matches by registered id, so only an interface that child() made for this box is found.
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    const auto at = std::find(entries_.cbegin(), entries_.cend(), id);
    return at == entries_.cend() ? -1 : static_cast<int>(at - entries_.cbegin());
}

QAccessibleInterface* DropDownAccessible::focusChild() const {
    if (!box()->hasFocus() || box()->currentIndex() < 0)
        return nullptr;
    return child(box()->currentIndex());
}

// Cuts from the back, so the remaining positions still equal their rows: five slots and a count of
// three drop rows 4 and 3. Removing a row in the middle needs nothing more, as entries read their
// text by row.
void DropDownAccessible::trimEntries() const {
    const int count = box()->count();
    while (entries_.size() > std::size_t(count)) {
        const QAccessible::Id id = entries_.back();
        entries_.pop_back();
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    }
}

void DropDownAccessible::shownEntryChanged(int row) {
    QString now = EntryText(box(), row);
    // Updated before the check for an active reader, so that one that starts later gets the right
    // old text with the next change.
    const QString before = std::exchange(shown_, now);
    if (!QAccessible::isActive())
        return;
    QAccessibleTextUpdateEvent text(box(), 0, before, now);
    QAccessible::updateAccessibility(&text);
    // With its list open the list's own item has the focus; closed, the box keeps it and the
    // shown entry stands for it.
    const bool listOpen = box()->view() && box()->view()->isVisible();
    if (row < 0 || !box()->hasFocus() || listOpen)
        return;
    QAccessibleEvent focus(child(row), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

QString DropDownAccessible::ShownText() const {
    return EntryText(box(), box()->currentIndex());
}
