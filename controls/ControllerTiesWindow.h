#pragma once

#include "core/ControllerTies.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QPushButton;
class QTableWidget;

// MIDI ▸ Controller ties...: the list of the hardware controller's ties (controller, channel,
// what it moves, mode), where one or all are removed and a tie's mode is changed.
class ControllerTiesWindow : public QDialog {
    Q_OBJECT
public:
    using TargetText = std::function<QString(const ControllerTies::Target&)>;
    // `changed` runs after every change the window makes to `ties`.
    ControllerTiesWindow(ControllerTies::TieMap& ties, TargetText targetText,
                         std::function<void()> changed, QWidget* parent);

    // Shows the ties as they are now, keeping the selected row where it can.
    void Refill();

    QTableWidget* Table = nullptr;
    QComboBox* ModeBox = nullptr; // the selected tie's mode
    QPushButton* RemoveButton = nullptr;
    QPushButton* RemoveAllButton = nullptr;

private:
    void selectionMoved();
    void modePicked(int index);
    void removeSelected();
    void removeAll();

    ControllerTies::TieMap& ties_;
    TargetText targetText_;
    std::function<void()> changed_;
};
