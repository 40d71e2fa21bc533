// Stores patches into a library without end, as the window's store does, and prints the
// number of each finished store. The fault tests kill it at random moments.
// Usage: store_child <library file> <number of the first store>

#include "StoreSequence.h"

#include "core/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_child <library> <first store>\n");
        return 2;
    }
    IniFile library(QString::fromLocal8Bit(argv[1]));
    try {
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
