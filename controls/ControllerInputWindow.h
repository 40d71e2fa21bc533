#pragma once

#include <QDialog>

class QComboBox;

// MIDI ▸ Controller...: where the hardware controller's input is picked. The box is filled
// and followed by whoever keeps the devices.
class ControllerInputWindow : public QDialog {
    Q_OBJECT
public:
    explicit ControllerInputWindow(QWidget* parent);

    QComboBox* InputBox = nullptr;
};
