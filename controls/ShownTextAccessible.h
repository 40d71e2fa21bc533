#pragma once

#include <QAccessibleInterface>
#include <QString>

// The read-only text interface of a control that shows one short text (a field's entry, a
// drop-down's shown entry): the text itself, with no caret, no selection and no character
// geometry. The accessibility bus hands a screen reader a control's value this way.
class ShownTextAccessible : public QAccessibleTextInterface {
public:
    // The text the control shows now.
    virtual QString ShownText() const = 0;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
};
