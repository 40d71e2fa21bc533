#pragma once

class QWidget;

// A window placed inside another program's window (a plugin host's) has a parent of its own
// to Qt, so it is no top-level window, and the application a screen reader reaches lists no
// window at all. Exposed, the window is one more child of the application's accessible root:
// a screen reader finds it, its fields and their values as in a window of its own.
namespace EmbeddedAccessibility {

// Before the event loop runs (before a screen reader first asks for the application).
void Expose(QWidget* window);

} // namespace EmbeddedAccessibility
