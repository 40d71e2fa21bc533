#pragma once

#include <QStringList>

#include <optional>

// The program's command line: --help and --version, which need no display, a setup file to
// open, and the names under which the program keeps its settings and data.
namespace CommandLine {

inline constexpr const char* OrganisationName = "zolvane";
inline constexpr const char* ApplicationName = "morvish";
inline constexpr const char* DesktopFileName = "com.zolvane.morvish";

// Sets the organisation, application name and version on the application (call after each
// application object is made: the window's application object sets a display title of its own).
void SetProgramNames();

// Before any application object exists: handles --help and --version on a short-lived
// QCoreApplication and returns the exit code when the program should stop there.
std::optional<int> HandleInfoOptions(int argc, char** argv);

// With the widget application made (Qt's own options such as -platform are then removed):
// returns the exit code when what is left on the command line is not understood. One file
// name is understood: a setup to open.
std::optional<int> CheckRemainingArguments(const QStringList& arguments);

// The setup named on a command line that CheckRemainingArguments accepted; empty when none.
QString SetupArgument(const QStringList& arguments);

// The window as a plugin's editor, a process the plugin starts:
//   morvish --plugin-editor --from-plugin=FD --to-plugin=FD [--parent-window=XID]
// FD are the inherited ends of the two pipes of the editor link (the window reads from the
// first and writes to the second); XID is the host's window to sit in (decimal, or 0x and hex).
struct PluginEditor {
    int fromPlugin = -1;
    int toPlugin = -1;
    unsigned long long parentWindow = 0; // none when 0
};
// What a command line that CheckRemainingArguments accepted asks of the plugin's editor; none
// when it does not name --plugin-editor.
std::optional<PluginEditor> PluginEditorArguments(const QStringList& arguments);

// The text under "Usage" in --help: what the program is and which library file is in use.
QString Description();

} // namespace CommandLine
