/*
 * Holds the current entry index of each field and turns writes into signals and undoable steps.
 * set, setUnheard and change all end in write, which clamps, stores, tells the view and then the
 * listeners, and hands changes made inside the program to recordChange. Transactions and user
 * edits share one gathering place, open_, so only one of them can be gathering at a time: depth_
 * and editField_ tell which, and finish empties it and tells the result.
 */
#include "ParameterModel.h"

#include "core/DragStep.h"

#include <algorithm>
#include <utility>

ParameterModel::Transaction::Transaction(ParameterModel& model, const QString& text,
                                         ChangeOrigin origin)
    : model_(model) {
    // Only the outermost transaction opens a step, so a nested one's text and origin are not used.
    if (model_.depth_++ > 0)
        return;
    // Must come before open_ is overwritten, since the edit's changes are still gathered there.
    model_.closeEdit();
    model_.open_ = {text, origin, {}};
}

ParameterModel::Transaction::~Transaction() {
    if (--model_.depth_ == 0)
        model_.finish();
}

ParameterModel::ParameterModel(QObject* parent) : QObject(parent) {
    // Zero is a valid field number, so addresses without a field need None written in first.
    for (auto& row : byNrpn_)
        row.fill(None);
    int field = 0;
    int group = 0;
    for (const auto& g : ParameterMap::groups()) {
        std::vector<int>& members = groupFields_.emplace_back();
        for (const auto& f : g.fields) {
            defs_[std::size_t(field)] = &f;
            groupOf_[std::size_t(field)] = group;
            values_[std::size_t(field)] = ParameterMap::layoutValue(f);
            // The rows start at FirstMsb: MSB 2 goes to row 0 and MSB 3 to row 1.
            byNrpn_[std::size_t(g.msb - FirstMsb)][std::size_t(f.lsb)] = field;
            members.push_back(field);
            ++field;
        }
        ++group;
    }
}

int ParameterModel::itemCount(int field) const {
    return static_cast<int>(ParameterMap::items(def(field).values).size());
}

QString ParameterModel::itemText(int field, int index) const {
    return ParameterMap::itemText(def(field).values, index);
}

const ParameterMap::GroupDef& ParameterModel::groupDef(int group) const {
    return ParameterMap::groups()[std::size_t(group)];
}

std::span<const int> ParameterModel::fieldsOf(int group) const {
    return groupFields_[std::size_t(group)];
}

int ParameterModel::fieldNamed(const QString& name) const {
    for (int field = 0; field < Count; ++field)
        if (name == def(field).nameText())
            return field;
    return None;
}

int ParameterModel::tweakByNrpn(int msb, int lsb) const {
    if (msb < FirstMsb || msb >= FirstMsb + int(byNrpn_.size()) || lsb < 0 || lsb > 127)
        return None;
    return byNrpn_[std::size_t(msb - FirstMsb)][std::size_t(lsb)];
}

QString ParameterModel::editText(int field) const {
    return QStringLiteral("Edit %1 (%2)")
        .arg(def(field).labelText(), groupDef(groupOf(field)).captionText());
}

bool ParameterModel::set(int field, int value, ChangeOrigin origin) {
    return write(field, value, origin, true);
}

bool ParameterModel::setUnheard(int field, int value, ChangeOrigin origin) {
    return write(field, value, origin, false);
}

bool ParameterModel::change(int field, int value, ChangeOrigin origin) {
    // Clamping comes before the comparison, so 200 sent to a 128-entry field already at 127 counts
    // as no change and nothing is told.
    if (DragStep::Clamp(value, itemCount(field)) == values_[std::size_t(field)])
        return false;
    return write(field, value, origin, true);
}

bool ParameterModel::write(int field, int value, ChangeOrigin origin, bool heard) {
    const int index = DragStep::Clamp(value, itemCount(field));
    const int before = values_[std::size_t(field)];
    if (index < 0)
        return false;
    if (index == before) {
        if (heard)
            emit written(field, origin);
        return false;
    }
    // Stored before anyone is told, so value() already gives the new index inside the view and the
    // listeners.
    values_[std::size_t(field)] = index;
    if (const View& view = views_[std::size_t(field)])
        view(index);
    emit valueChanged(field, before, index, origin);
    if (!FromOutside(origin))
        recordChange(field, before, index, origin);
    if (heard)
        emit written(field, origin);
    return true;
}

void ParameterModel::recordChange(int field, int before, int index, ChangeOrigin origin) {
    // Inside a transaction changes of any field join its step; inside an edit only the user's
    // changes of the edited field do.
    if (depth_ > 0 || (field == editField_ && origin == ChangeOrigin::User)) {
        record(field, before, index);
    } else if (origin == ChangeOrigin::User) {
        // A user's change outside an edit is a step of its own.
        closeEdit();
        open_ = {editText(field), origin, {}};
        record(field, before, index);
        finish();
    }
    // The program's own writes outside a transaction only move the value, as a received one.
}

void ParameterModel::record(int field, int before, int after) {
    auto& changes = open_.changes;
    // A field has one entry per step that keeps its first `before`: 10 to 20 and then 20 to 30
    // becomes 10 to 30.
    const auto known = std::find_if(changes.begin(), changes.end(),
                                    [&](const Change& c) { return c.field == field; });
    if (known != changes.end())
        known->after = after;
    else
        changes.push_back({field, before, after});
}

void ParameterModel::finish() {
    // open_ is emptied before the signal goes out, so a listener that starts a new step finds it
    // free.
    Step step = std::exchange(open_, {});
    // A field moved from 10 to 20 and back to 10 has no net change and drops out.
    std::erase_if(step.changes, [](const Change& c) { return c.before == c.after; });
    if (!step.changes.empty())
        emit stepFinished(step);
}

void ParameterModel::beginEdit(int field, bool continueOpen) {
    // During a transaction open_ belongs to the transaction, so no edit may start.
    if (depth_ > 0 || (continueOpen && editField_ == field))
        return;
    closeEdit();
    editField_ = field;
    open_ = {editText(field), ChangeOrigin::User, {}};
}

void ParameterModel::endEdit(int field) {
    if (editField_ == field)
        closeEdit();
}

void ParameterModel::closeEdit() {
    // Cleared first, so a listener that calls closeEdit again during the signals below returns at
    // once.
    const int field = std::exchange(editField_, None);
    if (field == None)
        return;
    finish();
    emit editClosed(field);
}
