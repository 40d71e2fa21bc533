# The LV2, CLAP and VST3 plugins, built from the DISTRHO Plugin Framework's sources (Debian's
# dpf-source). Built wherever those sources are found, except in sanitizer and fuzzing builds,
# whose runtimes a host does not load. On Windows only the CLAP and the VST3.
set(MORVISH_DPF_ROOT /usr/share/dpf CACHE PATH "The DISTRHO Plugin Framework's source folder")
option(MORVISH_PLUGIN "Build the plugins when the plugin framework's sources are found" ON)

# The plugin engine: parameters, state, what a block sends and what the editor window's lines
# do; no framework, no widgets.
file(GLOB morvish_plugin_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/plugin/Plugin*.cpp)
add_library(morvish_plugin_engine STATIC ${morvish_plugin_sources}
    ${CMAKE_SOURCE_DIR}/session/EditorLink.cpp)
target_include_directories(morvish_plugin_engine PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(morvish_plugin_engine PUBLIC morvish_core)
set_target_properties(morvish_plugin_engine PROPERTIES POSITION_INDEPENDENT_CODE ON)
morvish_target(morvish_plugin_engine)
add_dependencies(morvish_plugin_engine check_layers)

set(MORVISH_PLUGIN_BUILT OFF)
if(NOT MORVISH_PLUGIN OR NOT EXISTS ${MORVISH_DPF_ROOT}/distrho/DistrhoPluginMain.cpp
        OR MORVISH_SANITIZE OR MORVISH_FUZZ)
    return()
endif()
set(MORVISH_PLUGIN_BUILT ON)

set(MORVISH_PLUGIN_NAME morvish-pad)
set(MORVISH_PLUGIN_DIR ${CMAKE_BINARY_DIR}/plugins)
if(WIN32)
    set(morvish_vst3_arch x86_64-win)
else()
    set(morvish_vst3_arch ${CMAKE_SYSTEM_PROCESSOR}-linux)
endif()

# The editor (Linux only): the framework's UI side with no drawing library of its own (an
# "external" UI), and our X11 window that the program's window is placed in.
if(NOT WIN32)
    find_package(X11 REQUIRED)
    set(morvish_ui_sources ${MORVISH_DPF_ROOT}/distrho/DistrhoUIMain.cpp
        ${CMAKE_SOURCE_DIR}/plugin/MorvishEditor.cpp)
endif()

# The editor's part of a module: the program it starts is the installed one, or the one the
# MORVISH_EDITOR environment variable names.
function(morvish_plugin_ui target)
    target_sources(${target} PRIVATE ${morvish_ui_sources})
    target_compile_definitions(${target} PRIVATE HAVE_X11
        MORVISH_INSTALLED_EDITOR="${CMAKE_INSTALL_PREFIX}/bin/morvish")
    target_link_libraries(${target} PRIVATE X11::X11 Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# One format's module: the framework's entry points for it and our plugin class, each
# compiled for that format. Where there is an editor, the CLAP and the VST3 carry it in the
# same module; the LV2 has it in a module of its own.
function(morvish_plugin_format format exports)
    set(target morvish_plugin_${format})
    add_library(${target} MODULE ${MORVISH_DPF_ROOT}/distrho/DistrhoPluginMain.cpp
        ${CMAKE_SOURCE_DIR}/plugin/MorvishPlugin.cpp)
    string(TOUPPER ${format} upper)
    target_compile_definitions(${target} PRIVATE DISTRHO_PLUGIN_TARGET_${upper})
    morvish_plugin_module(${target} ${exports})
endfunction()

function(morvish_plugin_module target exports)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/plugin
        ${MORVISH_DPF_ROOT}/distrho)
    target_link_libraries(${target} PRIVATE morvish_plugin_engine)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${MORVISH_PLUGIN_NAME}
        C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(WIN32)
        target_sources(${target} PRIVATE ${MORVISH_DPF_ROOT}/utils/symbols/${exports}.def)
        target_link_options(${target} PRIVATE -static)
    else()
        target_link_options(${target} PRIVATE
            -Wl,--version-script=${MORVISH_DPF_ROOT}/utils/symbols/${exports}.version
            -Wl,--no-undefined)
    endif()
endfunction()

find_package(Threads REQUIRED)

if(NOT WIN32)
    morvish_plugin_format(lv2 lv2-dsp)
    set(lv2_bundle ${MORVISH_PLUGIN_DIR}/${MORVISH_PLUGIN_NAME}.lv2)
    set_target_properties(morvish_plugin_lv2 PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${lv2_bundle})
    # The editor's module beside it, morvish-pad_ui.so: the name the bundle's descriptions
    # give it (the plugin module's name with "_ui").
    add_library(morvish_plugin_lv2_ui MODULE)
    target_compile_definitions(morvish_plugin_lv2_ui PRIVATE DISTRHO_PLUGIN_TARGET_LV2)
    morvish_plugin_module(morvish_plugin_lv2_ui lv2-ui)
    morvish_plugin_ui(morvish_plugin_lv2_ui)
    # Its entry point wraps the framework's, which is renamed to make room.
    target_sources(morvish_plugin_lv2_ui PRIVATE ${CMAKE_SOURCE_DIR}/plugin/MorvishEditorLv2.cpp)
    target_include_directories(morvish_plugin_lv2_ui PRIVATE ${MORVISH_DPF_ROOT}/distrho/src)
    set_property(SOURCE ${MORVISH_DPF_ROOT}/distrho/DistrhoUIMain.cpp TARGET_DIRECTORY
        morvish_plugin_lv2_ui APPEND PROPERTY COMPILE_DEFINITIONS
        $<$<STREQUAL:$<TARGET_PROPERTY:NAME>,morvish_plugin_lv2_ui>:lv2ui_descriptor=morvish_framework_lv2ui_descriptor>)
    set_target_properties(morvish_plugin_lv2_ui PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${lv2_bundle}
        OUTPUT_NAME ${MORVISH_PLUGIN_NAME}_ui)
    add_dependencies(morvish_plugin_lv2 morvish_plugin_lv2_ui)
    # The bundle's descriptions are written by asking the built module for them.
    add_executable(morvish_lv2_ttl_generator
        ${MORVISH_DPF_ROOT}/utils/lv2-ttl-generator/lv2_ttl_generator.c)
    set_target_properties(morvish_lv2_ttl_generator PROPERTIES LINKER_LANGUAGE C)
    enable_language(C)
    target_link_libraries(morvish_lv2_ttl_generator PRIVATE ${CMAKE_DL_LIBS})
    add_custom_command(TARGET morvish_plugin_lv2 POST_BUILD
        COMMAND $<TARGET_FILE:morvish_lv2_ttl_generator> $<TARGET_FILE:morvish_plugin_lv2>
        WORKING_DIRECTORY ${lv2_bundle}
        COMMENT "Writing the LV2 bundle's descriptions")
    add_dependencies(morvish_plugin_lv2 morvish_lv2_ttl_generator)
endif()

morvish_plugin_format(clap clap)
if(NOT WIN32)
    morvish_plugin_ui(morvish_plugin_clap)
endif()
set_target_properties(morvish_plugin_clap PROPERTIES SUFFIX .clap
    LIBRARY_OUTPUT_DIRECTORY ${MORVISH_PLUGIN_DIR})

morvish_plugin_format(vst3 vst3)
if(NOT WIN32)
    morvish_plugin_ui(morvish_plugin_vst3)
endif()
set_target_properties(morvish_plugin_vst3 PROPERTIES LIBRARY_OUTPUT_DIRECTORY
    ${MORVISH_PLUGIN_DIR}/${MORVISH_PLUGIN_NAME}.vst3/Contents/${morvish_vst3_arch})
if(WIN32)
    set_target_properties(morvish_plugin_vst3 PROPERTIES SUFFIX .vst3)
endif()

# Installed where hosts look for them: /usr/lib/lv2, /usr/lib/clap and /usr/lib/vst3 under
# the /usr prefix of the Debian package. Windows' installer places them itself.
if(NOT WIN32)
    install(TARGETS morvish_plugin_lv2 morvish_plugin_lv2_ui LIBRARY
        DESTINATION lib/lv2/${MORVISH_PLUGIN_NAME}.lv2)
    install(FILES ${lv2_bundle}/manifest.ttl ${lv2_bundle}/${MORVISH_PLUGIN_NAME}.ttl
        ${lv2_bundle}/${MORVISH_PLUGIN_NAME}_ui.ttl DESTINATION lib/lv2/${MORVISH_PLUGIN_NAME}.lv2)
    install(TARGETS morvish_plugin_clap LIBRARY DESTINATION lib/clap)
    install(TARGETS morvish_plugin_vst3 LIBRARY
        DESTINATION lib/vst3/${MORVISH_PLUGIN_NAME}.vst3/Contents/${morvish_vst3_arch})
endif()
