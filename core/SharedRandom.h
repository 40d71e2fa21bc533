#pragma once

#include <random>

// The program's one pseudo-random generator, shared by the group Random command and the
// keyboard player's velocities.
namespace SharedRandom {
std::mt19937& generator();
void reseedFromClock();
void seed(unsigned value);
// A uniform draw from 0 to n - 1; 0 when n is 1 or less.
int below(int n);
} // namespace SharedRandom
