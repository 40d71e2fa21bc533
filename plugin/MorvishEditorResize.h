#pragma once

// How the host resizes the editor's place in its window, where the framework gives the editor
// no such call (LV2's ui:resize): the module's entry point sets it while the editor is made.
struct EditorHostResize {
    void* handle = nullptr;
    int (*resize)(void* handle, int width, int height) = nullptr;
};

extern EditorHostResize nextEditorHostResize;
