// A second program at work on a library, for the fault tests of the library file:
//   store_child <library> <first store>           stores without end, as the window's store
//                                                  writes, printing each finished store's number
//   store_child --names <library> <prefix> <n>     stores n new names through the locked store
//   store_child --hold-lock <library>              takes the library's lock and holds it until
//                                                  killed

#include "support/StoreSequence.h"

#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/LibraryStore.h"

#include <QLockFile>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    try {
        if (argc == 5 && std::strcmp(argv[1], "--names") == 0) {
            IniFile library(QString::fromLocal8Bit(argv[2]));
            const QString prefix = QString::fromLocal8Bit(argv[3]);
            // Back to back, one store can keep the other program waiting past the store's
            // wait; like a user told so, this one then tries again.
            for (int i = 0, n = std::atoi(argv[4]), busy = 0; i < n; ++i) {
                try {
                    const auto result = LibraryStore::Store(
                        library, prefix + QString::number(i),
                        [i] { return QStringLiteral("%1").arg(i % 128, 2, 16, QLatin1Char('0')); },
                        [] { return false; });
                    if (!result.stored)
                        return 3;
                } catch (const EMorvishError& e) {
                    if (!QString::fromUtf8(e.what()).contains(QLatin1String("another program")) ||
                        ++busy > 100)
                        throw;
                    --i;
                }
            }
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) {
            QLockFile lock(QString::fromLocal8Bit(argv[2]) +
                           QLatin1String(LibraryStore::LockSuffix));
            if (!lock.lock())
                return 3;
            std::printf("locked\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        if (argc != 3) {
            std::fprintf(stderr, "usage: store_child <library> <first store>\n");
            return 2;
        }
        IniFile library(QString::fromLocal8Bit(argv[1]));
        for (long long i = std::atoll(argv[2]);; ++i) {
            library.WriteString(QStringLiteral("patch"), StoreKey(i), StoreValue(i));
            std::printf("%lld\n", i);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
