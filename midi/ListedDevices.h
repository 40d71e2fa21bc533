#pragma once

#include <QString>
#include <QStringList>

// The devices an input or output backend lists now, in device-number order.
template <class Backend> QStringList ListedDevices(Backend& backend) {
    QStringList names;
    const int count = backend.portCount();
    for (int i = 0; i < count; ++i)
        names.append(QString::fromStdString(backend.portName(i)));
    return names;
}
