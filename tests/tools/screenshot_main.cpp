// Saves a picture of the main window as it opens: morvish-screenshot out.png [zoom percent]
#include "app/TApplication.h"
#include "app/Unit1.h"

#include <QPixmap>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png [zoom percent]\n", argv[0]);
        return 2;
    }
    TApplication application(argc, argv);
    // A first start, whatever the user's own settings hold.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    TForm1 form;
    if (argc > 2) {
        bool ok = false;
        const int zoom = QString::fromLocal8Bit(argv[2]).toInt(&ok);
        form.SetZoom(zoom);
        if (!ok || form.ZoomPercent() != zoom) {
            std::fprintf(stderr, "%s: the zoom is 100 to 300 in steps of 25\n", argv[0]);
            return 2;
        }
    }
    form.show();
    int rc = 1;
    QTimer::singleShot(500, [&] {
        rc = form.grab().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
        application.quit();
    });
    application.exec();
    return rc;
}
