#include "EditHistory.h"

#include <QUndoCommand>

#include <utility>

// One step: the fields it changed with their values before and after. The step has already
// happened when it is pushed, so its first redo does nothing.
class TEditHistory::Command : public QUndoCommand {
public:
    Command(TEditHistory& owner, const ParameterModel::Step& step, std::function<void()> along,
            std::function<void(bool undone)> follow)
        : QUndoCommand(step.text), owner_(owner), changes_(step.changes), along_(std::move(along)),
          follow_(std::move(follow)) {}

    void undo() override { replay(false); }
    void redo() override {
        if (std::exchange(done_, false))
            return;
        replay(true);
    }

private:
    void replay(bool forward) {
        if (along_)
            along_();
        owner_.replay(text(), changes_, forward);
        if (follow_)
            follow_(!forward);
    }

    TEditHistory& owner_;
    std::vector<ParameterModel::Change> changes_;
    std::function<void()> along_;
    std::function<void(bool undone)> follow_;
    bool done_ = true;
};

// A step of something else than the values. A refused replay marks the step obsolete, which
// makes the stack drop it where it stands.
class TEditHistory::Other : public QUndoCommand {
public:
    Other(TEditHistory& owner, const QString& text, std::function<void(bool forward)> replay)
        : QUndoCommand(text), owner_(owner), replay_(std::move(replay)) {}

    void undo() override { run(false); }
    void redo() override {
        if (std::exchange(done_, false))
            return;
        run(true);
    }

private:
    void run(bool forward) {
        try {
            replay_(forward);
        } catch (...) {
            owner_.failure_ = std::current_exception();
            setObsolete(true);
        }
    }

    TEditHistory& owner_;
    std::function<void(bool forward)> replay_;
    bool done_ = true;
};

TEditHistory::TEditHistory(ParameterModel& model) : model_(model) {
    stack_.setUndoLimit(Limit);
    QObject::connect(&model_, &ParameterModel::stepFinished, &stack_,
                     [this](const ParameterModel::Step& step) { push(step); });
}

void TEditHistory::push(const ParameterModel::Step& step) {
    if (!replaying_ && !FromOutside(step.origin))
        stack_.push(
            new Command(*this, step, std::exchange(along_, {}), std::exchange(follow_, {})));
}

void TEditHistory::PushOther(const QString& text, std::function<void(bool forward)> replay) {
    model_.closeEdit();
    stack_.push(new Other(*this, text, std::move(replay)));
}

void TEditHistory::Undo() {
    model_.closeEdit();
    stack_.undo();
    rethrowFailure();
}

void TEditHistory::Redo() {
    model_.closeEdit();
    stack_.redo();
    rethrowFailure();
}

void TEditHistory::replay(const QString& text, const std::vector<ParameterModel::Change>& changes,
                          bool forward) {
    // Every value is written, changed or not, so the instruments hear the step's state.
    // The replay is one step of the model's too, which this history does not record again.
    const bool wasReplaying = std::exchange(replaying_, true);
    {
        const ParameterModel::Transaction step(model_, text);
        for (const ParameterModel::Change& change : changes)
            model_.set(change.field, forward ? change.after : change.before, ChangeOrigin::Program);
    }
    replaying_ = wasReplaying;
}

void TEditHistory::rethrowFailure() {
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}
