// A stand-in for the program's plugin editor window, for the plugin's tests in a real host: it
// speaks the editor's link (session/EditorLink.h) with one slider for one parameter, and takes
// the same command line: --plugin-editor --from-plugin=FD --to-plugin=FD [--parent-window=XID]
// [--parameter=I] (I is 8, the EA-1 Part 1 cutoff, unless given).
#include "session/EditorLink.h"

#include <QApplication>
#include <QSlider>
#include <QSocketNotifier>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace {

int toPlugin = -1;

void say(const EditorLink::Message& m) {
    const std::string line = EditorLink::Write(m);
    if (::write(toPlugin, line.data(), line.size()) < 0)
        QApplication::exit(1);
}

EditorLink::Message message(EditorLink::Kind kind, int index = 0, int value = 0) {
    EditorLink::Message m;
    m.kind = kind;
    m.index = index;
    m.value = value;
    return m;
}

class Slider final : public QSlider {
public:
    explicit Slider(int parameter) : QSlider(Qt::Horizontal), parameter_(parameter) {}
    bool held = false;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        held = true;
        say(message(EditorLink::Kind::Begin, parameter_));
        QSlider::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QSlider::mouseReleaseEvent(event);
        if (held)
            say(message(EditorLink::Kind::End, parameter_));
        held = false;
    }

private:
    int parameter_;
};

} // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int fromPlugin = -1;
    int parameter = 8;
    WId parent = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto after = [&](const char* prefix) { return a.substr(std::string(prefix).size()); };
        if (a.rfind("--from-plugin=", 0) == 0)
            fromPlugin = std::stoi(after("--from-plugin="));
        else if (a.rfind("--to-plugin=", 0) == 0)
            toPlugin = std::stoi(after("--to-plugin="));
        else if (a.rfind("--parent-window=", 0) == 0)
            parent = WId(std::stoull(after("--parent-window=")));
        else if (a.rfind("--parameter=", 0) == 0)
            parameter = std::stoi(after("--parameter="));
    }
    if (fromPlugin < 0 || toPlugin < 0) {
        std::fprintf(stderr, "usage: %s --plugin-editor --from-plugin=FD --to-plugin=FD\n",
                     argv[0]);
        return 2;
    }
    QApplication app(argc, argv);

    // A press anywhere on the slider (the handle or the groove, where it jumps) to the release
    // is one gesture; every value the user gives in between is said.
    Slider slider(parameter);
    slider.setRange(0, 127);
    // MORVISH_STANDIN_SIZE=WxH gives it another size, as a larger or smaller window would be.
    int width = 400, height = 60;
    if (const char* size = std::getenv("MORVISH_STANDIN_SIZE"))
        std::sscanf(size, "%dx%d", &width, &height);
    slider.resize(width, height);
    slider.setWindowTitle("Morvish pad editor stand-in");
    QObject::connect(&slider, &QSlider::valueChanged,
                     [&](int value) { say(message(EditorLink::Kind::Set, parameter, value)); });

    EditorLink::LineReader reader;
    QSocketNotifier incoming(fromPlugin, QSocketNotifier::Read);
    QObject::connect(&incoming, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(fromPlugin, buffer, sizeof buffer);
        if (n <= 0) {
            QApplication::quit();
            return;
        }
        reader.Feed(buffer, std::size_t(n));
        while (const auto line = reader.Next()) {
            const auto m = EditorLink::Read(*line);
            if (!m)
                continue;
            if (m->kind == EditorLink::Kind::Quit)
                QApplication::quit();
            if (m->kind == EditorLink::Kind::Value && m->index == parameter && !slider.held) {
                const QSignalBlocker quiet(slider);
                slider.setValue(m->value);
            }
        }
    });

    EditorLink::Message size = message(EditorLink::Kind::Size, 0, slider.width());
    size.height = slider.height();
    say(size);
    if (parent != 0) {
        slider.winId();
        slider.windowHandle()->setParent(QWindow::fromWinId(parent));
    }
    slider.show();
    say(message(EditorLink::Kind::Ready));
    return app.exec();
}
