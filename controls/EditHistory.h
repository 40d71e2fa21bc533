#pragma once

#include <QString>
#include <QUndoStack>

#include <exception>
#include <functional>
#include <vector>

class TDragTweak;

// The undo history of the fields' values. One step is one user edit: a drag from press to
// release, a keypad step, a double-click reset, or a command over a group (Random, Reset, a
// recall). Undo puts back the values from before the step and redo those after it, each
// through `send`, the same path a user's edit takes, so the instrument follows. Values set
// without a step (reception) are not recorded, and undo restores the step's earlier values
// whatever has moved the fields since.
class TEditHistory {
public:
    static constexpr int Limit = 1000;
    using SendFunction = std::function<void(TDragTweak* field)>;

    explicit TEditHistory(SendFunction send);

    QUndoStack& Stack() { return stack_; }

    // Records the field's own edits: chains into its mouse, double-click and key handlers.
    // Call after the owner has set its handlers.
    void Watch(TDragTweak* field);

    // Runs a command that changes `fields` and records what it changed as one step called
    // `text`, also when the command fails part way.
    void Record(const QString& text, const std::vector<TDragTweak*>& fields,
                const std::function<void()>& command);

    // Undo and redo one step. A failed send leaves the step's values shown, sends nothing more
    // and is thrown once the step is done.
    void Undo();
    void Redo();

    // "Edit <label> (<group caption>)"
    static QString EditText(const TDragTweak* field);

private:
    struct Change {
        TDragTweak* field;
        int before;
        int after;
    };
    class Command;

    void beginEdit(TDragTweak* field, bool keepOpen);
    void endEdit(TDragTweak* field);
    // Records an edit still open (its drag ended without a release) before anything else.
    void closePending();
    void push(const QString& text, std::vector<Change> changes);
    void replay(const std::vector<Change>& changes, bool forward);
    void rethrowFailure();

    SendFunction send_;
    QUndoStack stack_;
    TDragTweak* pendingField_ = nullptr;
    int pendingBefore_ = 0;
    std::exception_ptr failure_;
};
