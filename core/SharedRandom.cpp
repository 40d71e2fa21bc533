/*
 * Keeps one Mersenne Twister engine, seeded from the clock at its first use; seeding it again
 * changes the draws of everything that shares it.
 */
#include "SharedRandom.h"

#include <chrono>

namespace SharedRandom {

std::mt19937& generator() {
    static std::mt19937 engine(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    return engine;
}

void reseedFromClock() {
    generator().seed(
        static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void seed(unsigned value) {
    generator().seed(value);
}

int below(int n) {
    // Without this test an n of 0 would ask for the invalid range 0 to -1.
    if (n <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(generator());
}

} // namespace SharedRandom
