// The reference for bench/startup.sh: a plain Qt 6 window of the main window's size with a menu
// bar, a label and a combo box, shown as soon as the application object exists. With --jack it
// first opens one JACK client (never starting a server), as a program on JACK would.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

#ifdef MORVISH_FLOOR_JACK
#include <jack/jack.h>
#endif

#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
#ifdef MORVISH_FLOOR_JACK
    jack_client_t* client = nullptr;
    if (argc > 1 && std::strcmp(argv[1], "--jack") == 0)
        client = jack_client_open("morvish-empty-window", JackNoStartServer, nullptr);
#endif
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
    const int result = application.exec();
#ifdef MORVISH_FLOOR_JACK
    if (client)
        jack_client_close(client);
#endif
    return result;
}
