#pragma once

#include "core/ParameterModel.h"

#include <QString>
#include <QUndoStack>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

// The undo history of the parameter values: every step the model finishes for the user or the
// program (a drag from press to release, a keypad step, a double-click reset, a command over a
// group) is one undo step. Undo puts back the values from before the step and redo those after
// it, each written as a command of the program, so the instrument follows. Values received from an
// instrument are no steps, and undo restores the step's earlier values whatever has moved them
// since.
class TEditHistory {
public:
    static constexpr int Limit = 1000;
    explicit TEditHistory(ParameterModel& model);

    QUndoStack& Stack() { return stack_; }

    // Undo and redo one step; an edit still open is finished first and is the step undone.
    void Undo();
    void Redo();

    // The next step the model finishes carries `action`, which runs before the step's values are
    // put back, on each undo and each redo (a switch between two sounds switches back). Null
    // drops an action that no step took (the command changed nothing).
    void AlongNextStep(std::function<void()> action) { along_ = std::move(action); }
    // The next step the model finishes calls `follow` on each undo and each redo, after the
    // step's values are put back, with whether it was undone. Null drops it, as above.
    void FollowNextStep(std::function<void(bool undone)> follow) { follow_ = std::move(follow); }

    // A step that is not one of the values (a change of the library file), already made: undo
    // and redo call `replay` with whether to go forward. It sends nothing. A `replay` that
    // throws refuses the step: it is taken off the history, and the error is thrown by the
    // Undo or Redo that met it.
    void PushOther(const QString& text, std::function<void(bool forward)> replay);

private:
    class Command;
    class Other;

    void push(const ParameterModel::Step& step);
    void replay(const QString& text, const std::vector<ParameterModel::Change>& changes,
                bool forward);
    void rethrowFailure();

    ParameterModel& model_;
    QUndoStack stack_;
    std::function<void()> along_;
    std::function<void(bool undone)> follow_;
    bool replaying_ = false;
    std::exception_ptr failure_;
};
