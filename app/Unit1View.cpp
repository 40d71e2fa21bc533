// The main window's View menu: the zoom of the whole window. The controls are laid out in
// pixels at 100 %; WindowZoom places them and sizes their text for the zoom, up to the largest
// step at which the window fits its screen; the menu says where it stops.
#include "Unit1.h"

#include "controls/TDragTweak.h"
#include "controls/WindowZoom.h"
#include "core/StoredSettings.h"
#include "core/Zoom.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

void TForm1::buildViewMenu() {
    QMenu* view = MainMenu->addMenu(QStringLiteral("&View"));
    ZoomInAction = view->addAction(QStringLiteral("Zoom In"));
    // Ctrl+= is Ctrl++ without Shift on most keyboards.
    ZoomInAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOutAction = view->addAction(QStringLiteral("Zoom Out"));
    ZoomOutAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ActualSizeAction = view->addAction(QStringLiteral("Actual Size"));
    ActualSizeAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(ZoomInAction, &QAction::triggered, this,
            guarded([this] { SetZoom(Zoom::In(ZoomPercent())); }));
    connect(ZoomOutAction, &QAction::triggered, this,
            guarded([this] { SetZoom(Zoom::Out(ZoomPercent())); }));
    connect(ActualSizeAction, &QAction::triggered, this,
            guarded([this] { SetZoom(Zoom::Actual); }));
    view->addSeparator();
    ZoomLimitAction = view->addAction(QString());
    ZoomLimitAction->setObjectName(QStringLiteral("ZoomLimitAction"));
    ZoomLimitAction->setEnabled(false);
    ZoomLimitAction->setVisible(false);
    // The window may have moved to another screen since the last zoom.
    connect(view, &QMenu::aboutToShow, this, [this] { showZoomLimit(); });
}

int TForm1::ZoomPercent() const {
    return zoom_ ? zoom_->Percent() : Zoom::Actual;
}

int TForm1::LargestZoom() const {
    return zoom_ ? zoom_->Largest() : Zoom::Maximum;
}

void TForm1::showZoomLimit() {
    const int largest = LargestZoom();
    ZoomLimitAction->setText(
        QStringLiteral("Zoom In stops at %1 % to fit the screen").arg(largest));
    ZoomLimitAction->setVisible(largest < Zoom::Maximum);
    ZoomInAction->setEnabled(ZoomPercent() < largest);
}

void TForm1::restoreZoom() {
    // Every control exists by now: their sizes at 100 % are taken once, here. Applying 100 %
    // also widens a check box whose text the layout's width cannot hold.
    std::vector<QWidget*> fontsOnly{MainMenu};
    for (QMenu* menu : findChildren<QMenu*>())
        fontsOnly.push_back(menu);
    zoom_ = std::make_unique<WindowZoom>(this, LayoutArea, MainMenu, fontsOnly);
    const int stored = settingsStore ? settingsStore->ReadInt(StoredSettings::KeyZoom, Zoom::Actual)
                                     : Zoom::Actual;
    // A zoom kept from a larger screen is not stored over: it comes back there.
    applyZoom(Zoom::FromStored(stored));
}

void TForm1::SetZoom(int percent) {
    percent = applyZoom(percent);
    // Written only when it changes: a first start stores nothing.
    if (settingsStore && !destroyed_ &&
        settingsStore->ReadInt(StoredSettings::KeyZoom, Zoom::Actual) != percent)
        settingsStore->WriteInt(StoredSettings::KeyZoom, percent);
}

int TForm1::applyZoom(int percent) {
    percent = std::min(Zoom::FromStored(percent), LargestZoom());
    endOpenDrag(); // its fields move under the pointer
    for (TDragTweak* field : AllFields)
        field->Zoom = percent;
    zoom_->Apply(percent);
    ZoomOutAction->setEnabled(percent > Zoom::Minimum);
    ActualSizeAction->setEnabled(percent != Zoom::Actual);
    showZoomLimit();
    return percent;
}
