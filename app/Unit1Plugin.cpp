// The window as a plugin's editor: its session bound to the plugin's parameters, no MIDI
// system opened, the device boxes saying that the DAW routes the MIDI.
#include "Unit1.h"

#include "controls/DeviceBoxes.h"
#include "controls/WindowZoom.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>

#include <utility>

PluginBinding& TForm1::BindToPlugin(PluginBinding::Send send) {
    plugin_ = std::make_unique<PluginBinding>(session_, std::move(send), clock_);
    connect(plugin_.get(), &PluginBinding::switchChanged, this, [this](int index, bool on) {
        if (index != PluginBinding::DinSpeed)
            return;
        const QSignalBlocker blocker(DinLimitAction); // the host's, not to be sent back
        DinLimitAction->setChecked(on);
    });
    // The name box shows the sound's name as the project keeps it.
    connect(plugin_.get(), &PluginBinding::soundNameChanged, this, [this](const QString& name) {
        const QSignalBlocker blocker(ea1synth12);
        ea1synth12->setEditText(name);
    });
    return *plugin_;
}

void TForm1::SitInsideHost() {
    zoom_->SetInsideAnother(true);
    showZoomLimit();
}

void TForm1::openRoutedByHost() {
    DeviceBoxes::ShowRoutedByHost({outbox, inbox, controllerbox});
    MidiSystemAction->setText(QStringLiteral("MIDI system: the DAW's"));
    devicesOpen_ = true;
    for (const auto& then : std::exchange(afterDevicesOpen_, {}))
        then();
}
