// The program's operator new and delete, counting on each thread that watches. In a file of its
// own, so that no caller sees them inlined.
#include "AllocationCount.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool watching = false;
thread_local int allocations = 0;
} // namespace

namespace AllocationCount {

void Watch(bool on) {
    watching = on;
}
int Seen() {
    return allocations;
}
void Reset() {
    allocations = 0;
}

} // namespace AllocationCount

void* operator new(std::size_t size) {
    if (watching)
        ++allocations;
    if (void* p = std::malloc(size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
