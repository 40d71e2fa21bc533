// The reference for bench/startup.sh: a plain Qt 6 window of the main window's size with a menu
// bar, a label and a combo box, shown as soon as the application object exists.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("morvish-empty-window"));
    window.setFixedSize(706, 540);
    auto* bar = new QMenuBar(&window);
    bar->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Quit"));
    auto* layout = new QVBoxLayout(&window);
    layout->setMenuBar(bar);
    layout->addWidget(new QLabel(QStringLiteral("MIDI output"), &window));
    auto* box = new QComboBox(&window);
    box->addItem(QStringLiteral("(not connected)"));
    layout->addWidget(box);
    layout->addStretch(1);
    window.show();
    return application.exec();
}
