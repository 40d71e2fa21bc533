// Window tests on Qt's offscreen platform with two screens side by side: a large one, where the
// window fits at every zoom, and a common 1280 x 1024 one to its right.
#include "app/TApplication.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // In the working folder, named relatively: the platform's arguments are split at colons,
    // so a path with a drive letter ("C:/...") cannot be one.
    QTemporaryDir folder(QStringLiteral("screens-XXXXXX"));
    const QString config =
        QDir::current().relativeFilePath(folder.filePath(QStringLiteral("screens.json")));
    QFile file(config);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [
        {"name": "Large", "x": 0, "y": 0, "width": 3000, "height": 2000, "logicalDpi": 96},
        {"name": "Small", "x": 3000, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}
    ]})");
    file.close();
    // Only the offscreen platform can be given its screens; another one is used as it is.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::strcmp(platform, "offscreen") == 0)
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
