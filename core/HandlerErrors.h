#pragma once

#include "core/Prompts.h"

#include <exception>
#include <utility>

// Errors leave our event handlers as exceptions. They are caught where the handler was entered
// from the toolkit, before they could unwind through the toolkit's own frames (which are not
// built to be unwound and would leak), and shown in the program's error box.
namespace HandlerErrors {

// Runs a handler, showing the error that ends it, if any.
template <class Handler> void Guard(Prompts& prompts, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        prompts.Error(error);
    }
}

} // namespace HandlerErrors
