#pragma once

// Counts the program's allocations (operator new) made on the calling thread while it watches.
namespace AllocationCount {

void Watch(bool on);
int Seen();
void Reset();

} // namespace AllocationCount
