#pragma once

#include "ShownTextAccessible.h"

#include <QAccessibleWidget>

class TDragTweak;

// What a screen reader sees of a value field: a slider named by its accessible name ("ER-1
// Synth 1 pitch"), whose value is the index of the entry it shows, from 0 to the last entry in
// steps of one, with the shown entry as its value text and its hint as its description. A
// value set through it is the user's edit, sent as a keyboard step is. The shown entry is also
// its read-only text, which is how the accessibility bus hands it to a screen reader.
class TDragTweakAccessible : public QAccessibleWidget,
                             public QAccessibleValueInterface,
                             public ShownTextAccessible {
public:
    explicit TDragTweakAccessible(TDragTweak* field);

    // Makes every TDragTweak use this interface (once per program; later calls do nothing).
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    using ShownTextAccessible::text; // the text interface's text(start, end)
    QAccessible::State state() const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    // The shown entry, the text the bus hands a reader.
    QString ShownText() const override;

private:
    TDragTweak* field() const;
};
