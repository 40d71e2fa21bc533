#pragma once

#include "core/ParameterMap.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

// Why a value changed. Only the user's edits and the program's own commands are steps that
// can be undone; a value received from an instrument or from a plugin's host only moves the
// field, and is sent nowhere.
enum class ChangeOrigin {
    User,       // a drag, a keypad step, a double-click reset, a screen reader's setting
    Program,    // a group command, a recall, undo and redo
    Instrument, // a parameter change received from an instrument
    Host,       // the plugin's host: its automation, a state it loaded, its own sliders
};

// Whether the change came from outside the window: no step, and nothing to send back.
constexpr bool FromOutside(ChangeOrigin origin) {
    return origin == ChangeOrigin::Instrument || origin == ChangeOrigin::Host;
}

// The values of all parameters of both instruments: for each field of the parameter map, the
// index of the entry of its value list that it holds. Fields are numbered in the window's
// order: group by group, each in child order.
class ParameterModel : public QObject {
    Q_OBJECT
public:
    static constexpr int Count = ParameterMap::FieldCount;
    static constexpr int None = -1;

    struct Change {
        int field;
        int before;
        int after;
        bool operator==(const Change&) const = default;
    };

    // One undoable step: the net change of each field it moved, in the order first moved.
    struct Step {
        QString text;
        ChangeOrigin origin;
        std::vector<Change> changes;
    };

    // A command over many fields, seen by listeners as one step. Opening one closes an edit
    // still open; steps opened inside another add to the outer one.
    class Transaction {
    public:
        Transaction(ParameterModel& model, const QString& text,
                    ChangeOrigin origin = ChangeOrigin::Program);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        ParameterModel& model_;
    };

    explicit ParameterModel(QObject* parent = nullptr);

    int value(int field) const { return values_[std::size_t(field)]; }
    // Clamps into the field's list as the field's Position does: above the list the last
    // entry, below it the first. Returns whether the value changed. Every write is told by
    // `written`, changed or not: a command that writes a value the field already holds (Reset
    // of a field at its default) still means the instruments to hear it.
    bool set(int field, int value, ChangeOrigin origin);
    // As set, but the write is not told by `written`: a value within a command that the
    // instruments are not to hear (one put back so that the command's step runs from it).
    bool setUnheard(int field, int value, ChangeOrigin origin);
    // As set, but only a value that changes the field is written: for the commands whose
    // instruments hear only what they change (Mutate, Morph, Explore's previews).
    bool change(int field, int value, ChangeOrigin origin);

    int itemCount(int field) const;
    QString itemText(int field, int index) const;
    const ParameterMap::FieldDef& def(int field) const { return *defs_[std::size_t(field)]; }
    int groupOf(int field) const { return groupOf_[std::size_t(field)]; }
    const ParameterMap::GroupDef& groupDef(int group) const;
    // The fields of a group in child order.
    std::span<const int> fieldsOf(int group) const;
    int groupCount() const { return static_cast<int>(groupFields_.size()); }
    // The field whose component name is `name` ("DragTweak35"), or None.
    int fieldNamed(const QString& name) const;

    // The field at an NRPN address, or None: MSB 2 (ER-1) or 3 (EA-1), LSB 0 to 127.
    int tweakByNrpn(int msb, int lsb) const;

    // The one view of a field (its widget): told each new value before any listener hears of
    // the change, so a listener reading the view sees it already shown.
    using View = std::function<void(int value)>;
    void setView(int field, View view) { views_[std::size_t(field)] = std::move(view); }

    // "Edit <label> (<group caption>)": the step text of a user edit of one field.
    QString editText(int field) const;

    // A user edit of one field, from a press (or the keypad, or a double-click) to its
    // release: one step. `continueOpen` keeps an edit of the same field going (a second button
    // pressed during a drag, the press of a double-click after its reset).
    void beginEdit(int field, bool continueOpen);
    // Ends the edit of `field` if it is the one open.
    void endEdit(int field);
    // Ends whichever edit is open.
    void closeEdit();
    int openEdit() const { return editField_; }

signals:
    // Every change, as it happens.
    void valueChanged(int field, int before, int after, ChangeOrigin origin);
    // Every write by set, changed or not, once the value is held and any change told.
    void written(int field, ChangeOrigin origin);
    // A finished step that changed something: an edit, a transaction, or a single change by
    // the user made outside both.
    void stepFinished(const ParameterModel::Step& step);
    // The user's edit of `field` ended (the release of a drag, the end of a keypad step),
    // whether it changed anything or not.
    void editClosed(int field);

private:
    bool write(int field, int value, ChangeOrigin origin, bool heard);
    void recordChange(int field, int before, int index, ChangeOrigin origin);
    void record(int field, int before, int after);
    void finish();

    std::array<int, Count> values_{};
    std::array<View, Count> views_{};
    std::array<const ParameterMap::FieldDef*, Count> defs_{};
    std::array<int, Count> groupOf_{};
    std::vector<std::vector<int>> groupFields_;
    static constexpr int FirstMsb = std::min(ParameterMap::MsbEr1, ParameterMap::MsbEa1);
    std::array<std::array<int, 128>, 2> byNrpn_{};

    // The step being gathered: a transaction (depth > 0) or an open edit.
    int depth_ = 0;
    int editField_ = None;
    Step open_;
};
