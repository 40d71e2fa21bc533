// The LV2 editor module's entry point: the framework's, with the host's ui:resize kept for the
// editor, which the framework does not pass on. Hosts such as jalv size the editor's place
// only when told through it.
#include "plugin/MorvishEditorResize.h"

#include <lv2/ui.h> // the framework's copy of the LV2 headers

#include <cstring>

// The framework's entry point, renamed where it is compiled (cmake/MorvishPlugin.cmake).
extern "C" const LV2UI_Descriptor* morvish_framework_lv2ui_descriptor(uint32_t index);

namespace {

const LV2UI_Descriptor* framework() {
    return morvish_framework_lv2ui_descriptor(0);
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    EditorHostResize resize;
    for (auto f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, LV2_UI__resize) == 0 && (*f)->data != nullptr) {
            const auto* r = static_cast<const LV2UI_Resize*>((*f)->data);
            resize = {r->handle, r->ui_resize};
        }
    }
    nextEditorHostResize = resize;
    LV2UI_Handle handle = framework()->instantiate(framework(), pluginUri, bundlePath, write,
                                                   controller, widget, features);
    nextEditorHostResize = {};
    return handle;
}

const LV2UI_Descriptor descriptor = [] {
    LV2UI_Descriptor d = *framework();
    d.instantiate = instantiate;
    return d;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor*
lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
