#include "EditHistory.h"

#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/KeyCodes.h"

#include <QUndoCommand>

#include <utility>

// One step: the fields it changed with their values before and after. The step has already
// happened when it is pushed, so its first redo does nothing.
class TEditHistory::Command : public QUndoCommand {
public:
    Command(TEditHistory& owner, const QString& text, std::vector<Change> changes)
        : QUndoCommand(text), owner_(owner), changes_(std::move(changes)) {}

    void undo() override { owner_.replay(changes_, false); }
    void redo() override {
        if (std::exchange(done_, false))
            return;
        owner_.replay(changes_, true);
    }

private:
    TEditHistory& owner_;
    std::vector<Change> changes_;
    bool done_ = true;
};

TEditHistory::TEditHistory(SendFunction send) : send_(std::move(send)) {
    stack_.setUndoLimit(Limit);
}

void TEditHistory::Watch(TDragTweak* field) {
    // A second press while a button is still down, and the press of a double-click (whose
    // reset came first, in OnDblClick), continue the edit that is open.
    field->OnMouseDown = [this, chained = field->OnMouseDown](TDragTweak* sender,
                                                              TMouseButton button,
                                                              TShiftState shift, int x, int y) {
        beginEdit(sender, sender->Dragging() || (shift & ssDouble) != 0);
        if (chained)
            chained(sender, button, shift, x, y);
    };
    field->OnDblClick = [this, chained = field->OnDblClick](TDragTweak* sender) {
        beginEdit(sender, false);
        if (chained)
            chained(sender);
    };
    // Raised before the keypad's step changes the value; the step's send ends the edit.
    field->onKeyUp = [this, chained = field->onKeyUp](TDragTweak* sender, std::uint16_t& key,
                                                      TShiftState shift) {
        if (key == KeyCode::Add || key == KeyCode::Subtract)
            beginEdit(sender, sender->Dragging());
        if (chained)
            chained(sender, key, shift);
    };
    // The step is recorded before the field's send, so a failed send still leaves it undoable.
    field->OnMouseUp = [this, chained = field->OnMouseUp](TDragTweak* sender, TMouseButton button,
                                                          TShiftState shift, int x, int y) {
        endEdit(sender);
        if (chained)
            chained(sender, button, shift, x, y);
    };
}

void TEditHistory::beginEdit(TDragTweak* field, bool keepOpen) {
    if (keepOpen && pendingField_ == field)
        return;
    closePending();
    pendingField_ = field;
    pendingBefore_ = field->Position();
}

void TEditHistory::endEdit(TDragTweak* field) {
    // Releasing one of two held buttons does not end the drag.
    if (pendingField_ != field || field->Dragging())
        return;
    closePending();
}

void TEditHistory::closePending() {
    TDragTweak* field = std::exchange(pendingField_, nullptr);
    if (field && field->Position() != pendingBefore_)
        push(EditText(field), {{field, pendingBefore_, field->Position()}});
}

void TEditHistory::Record(const QString& text, const std::vector<TDragTweak*>& fields,
                          const std::function<void()>& command) {
    closePending();
    std::vector<int> before;
    before.reserve(fields.size());
    for (const TDragTweak* field : fields)
        before.push_back(field->Position());
    auto finish = [&] {
        std::vector<Change> changes;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->Position() != before[i])
                changes.push_back({fields[i], before[i], fields[i]->Position()});
        push(text, std::move(changes));
    };
    try {
        command();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TEditHistory::push(const QString& text, std::vector<Change> changes) {
    if (!changes.empty())
        stack_.push(new Command(*this, text, std::move(changes)));
}

void TEditHistory::Undo() {
    // A drag still in progress ends here and becomes the step that is undone.
    if (pendingField_)
        pendingField_->EndDrag();
    closePending();
    stack_.undo();
    rethrowFailure();
}

void TEditHistory::Redo() {
    if (pendingField_)
        pendingField_->EndDrag();
    closePending();
    stack_.redo();
    rethrowFailure();
}

void TEditHistory::replay(const std::vector<Change>& changes, bool forward) {
    // Every value is put back, so the fields always show the step's state; after the first
    // failed send the rest are not sent, and that one failure is reported.
    bool sending = !failure_;
    for (const Change& change : changes) {
        change.field->SetPosition(forward ? change.after : change.before);
        if (!sending)
            continue;
        try {
            send_(change.field);
        } catch (...) {
            failure_ = std::current_exception();
            sending = false;
        }
    }
}

void TEditHistory::rethrowFailure() {
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

QString TEditHistory::EditText(const TDragTweak* field) {
    QString label = field->objectName();
    QString caption;
    if (const auto* group = qobject_cast<const TParamGroup*>(field->parentWidget())) {
        caption = group->title();
        const auto& defs = group->Def().fields;
        for (std::size_t i = 0; i < group->Fields.size() && i < defs.size(); ++i)
            if (group->Fields[i] == field)
                label = QString::fromLatin1(defs[i].label.data(), qsizetype(defs[i].label.size()));
    }
    return caption.isEmpty() ? QStringLiteral("Edit %1").arg(label)
                             : QStringLiteral("Edit %1 (%2)").arg(label, caption);
}
