/*
 * Hands a reported exception to one program-wide sink, or prints its text to stderr while none is
 * set.
 */
#include "HandlerErrors.h"

#include <cstdio>

namespace HandlerErrors {
namespace {
Sink& sink() {
    static Sink s;
    return s;
}
} // namespace

void SetSink(Sink newSink) {
    sink() = std::move(newSink);
}

void Report(const std::exception& error) {
    if (const Sink& s = sink())
        s(error);
    else
        std::fprintf(stderr, "%s\n", error.what());
}

} // namespace HandlerErrors
