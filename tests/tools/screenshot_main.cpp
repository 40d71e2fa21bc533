// Saves a picture of the main window as it opens: morvish-screenshot out.png
#include "app/TApplication.h"
#include "app/Unit1.h"

#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    TApplication application(argc, argv);
    // A first start, whatever the user's own settings hold.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    TForm1 form;
    form.show();
    int rc = 1;
    QTimer::singleShot(500, [&] {
        rc = form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
        application.quit();
    });
    application.exec();
    return rc;
}
