#pragma once

#include <exception>
#include <functional>
#include <utility>

// Errors leave our event handlers as exceptions. They are caught where the handler was entered
// from the toolkit, before they could unwind through the toolkit's own frames (which are not
// built to be unwound and would leak), and reported to the sink: the program's error box.
namespace HandlerErrors {

using Sink = std::function<void(const std::exception& error)>;

void SetSink(Sink sink);
void Report(const std::exception& error);

// Runs a handler, reporting the error that ends it, if any.
template <class Handler> void Guard(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        Report(error);
    }
}

} // namespace HandlerErrors
