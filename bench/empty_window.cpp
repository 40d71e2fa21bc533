// The reference for bench/startup.sh: an empty Qt 6 window of the main window's size, shown
// as soon as the application object exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("morvish-empty-window"));
    window.setFixedSize(706, 520);
    window.show();
    return application.exec();
}
