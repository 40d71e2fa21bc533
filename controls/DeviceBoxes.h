#pragma once

#include "session/Devices.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <initializer_list>

class DeviceLink;
class QComboBox;

// The Out, In and controller boxes: views of the session's devices. Each lists the devices
// there are and shows the one chosen, as "<name> (not connected)" while it is not connected;
// picking an entry chooses that device by its name. Each box also offers the program's own
// port for other programs where the system has one.
class DeviceBoxes : public QObject {
public:
    // `controllerBox` may be null: there is then no controller box.
    DeviceBoxes(Devices& devices, QComboBox* outbox, QComboBox* inbox, QComboBox* controllerBox);

    // Boxes with nothing to pick, since the plugin's host routes its MIDI: each shows
    // RoutedByHost, disabled, and says so to a screen reader and in its hint. Null boxes are
    // passed over.
    static constexpr const char* RoutedByHost = "Routed by the DAW";
    static void ShowRoutedByHost(std::initializer_list<QComboBox*> boxes);

    // The entry the box shows now, as the user picked it.
    void OutputPicked();
    void InputPicked();
    void ControllerPicked();

private:
    void show();
    void fill(QComboBox* box, const QStringList& devices, const DeviceLink& link,
              const QString& kind, bool offersNone = false);

    Devices& devices_;
    QComboBox* outbox_;
    QComboBox* inbox_;
    QComboBox* controllerBox_;
};
