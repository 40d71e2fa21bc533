/*
 * Reads the command line in two stages. HandleInfoOptions answers --help and --version through an
 * application object of its own that lives only for that call, while the later functions work on
 * an argument list from which Qt's own options have been taken. Each of these entry points builds
 * a fresh Parser, so no parse result is shared between them. CheckRemainingArguments is the one
 * that reports mistakes; SetupArgument and PluginEditorArguments return an empty result for
 * arguments they cannot use, so a caller that wants the user told runs the check first.
 */
#include "core/CommandLine.h"

#include "core/LibraryLocation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>

#include <cstdio>

#ifndef MORVISH_VERSION
#error "MORVISH_VERSION must be defined by the build (the project's version)"
#endif

namespace CommandLine {
namespace {

// The flag affects the help text only: the option is parsed like the others. With an empty
// `valueName` it is a plain switch, otherwise it takes a value.
QCommandLineOption hidden(const QString& name, const QString& description,
                          const QString& valueName = {}) {
    QCommandLineOption option(name, description, valueName);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

// `parser` must stay the first member, because the initialisers of `help` and `version` already
// call it. The options are kept as members so that callers can ask for them by object and not by a
// repeated name.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    // The plugin's editor: given by the plugin, never by a user, so not in --help.
    QCommandLineOption editor = hidden(QStringLiteral("plugin-editor"),
                                       QStringLiteral("Run as the editor of the DAW plugin."));
    QCommandLineOption fromPlugin =
        hidden(QStringLiteral("from-plugin"), QStringLiteral("The pipe from the plugin."),
               QStringLiteral("fd"));
    QCommandLineOption toPlugin =
        hidden(QStringLiteral("to-plugin"), QStringLiteral("The pipe to the plugin."),
               QStringLiteral("fd"));
    QCommandLineOption parentWindow =
        hidden(QStringLiteral("parent-window"), QStringLiteral("The host's window to sit in."),
               QStringLiteral("xid"));

    Parser() {
        parser.addOptions({editor, fromPlugin, toPlugin, parentWindow});
        // "-platform" is one of Qt's options, not -p -l -a -t -f -o -r -m.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        // This entry only feeds the help text. The parser accepts more than one positional
        // argument, which is why CheckRemainingArguments counts them itself.
        parser.addPositionalArgument(
            QStringLiteral("file"),
            QStringLiteral("A setup to open once the window is up (a .morvish file): its values "
                           "are shown and sent to the instruments."),
            QStringLiteral("[file]"));
    }
};

// The text goes out through fputs, not as a printf format, so a percent sign in a path is printed
// as it stands.
void Print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// The slash after the home folder keeps a longer sibling name from matching: with the home
// /home/ann, /home/ann/x becomes ~/x, but /home/anna/x stays whole. The cut leaves the path's own
// slash in place.
QString Tilde(const QString& path) {
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != QLatin1String("/") && path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace

// These setters are static and work before an application object exists, as HandleInfoOptions uses
// them.
void SetProgramNames() {
    QCoreApplication::setOrganizationName(QLatin1String(OrganisationName));
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVISH_VERSION));
}

// Needs a living QCoreApplication, since applicationDirPath depends on it, and the names set
// beforehand, since the version is read back from it.
QString Description() {
    const QString programFolder = QCoreApplication::applicationDirPath();
    const auto choice = LibraryLocation::Choose(programFolder, false);
    const QString fileName = QLatin1String(LibraryLocation::FileName);
    QString why;
    switch (choice.why) {
    case LibraryLocation::Why::ExistingLibrary:
        why = QStringLiteral("the program's folder already holds one");
        break;
    case LibraryLocation::Why::WritableProgramFolder:
        why = QStringLiteral("the program's folder takes new files");
        break;
    case LibraryLocation::Why::DataFolder:
        why = QStringLiteral("the program's folder has no library and cannot be written");
        break;
    case LibraryLocation::Why::InstalledProgram:
        why = QStringLiteral("the program is installed, under %1 or a system folder, and never "
                             "writes beside itself")
                  .arg(QDir::toNativeSeparators(LibraryLocation::InstallPrefix()));
        break;
    }
    // Braces are needed here: with parentheses the line would declare a function. The object
    // serves only to tell where the settings are stored.
    const QSettings settings{QLatin1String(OrganisationName), QLatin1String(ApplicationName)};
    // One arg() call fills in all seven values in a single pass, so a path that itself contains
    // something like %2 is not replaced again.
    return QStringLiteral(
               "Morvish pad %1: an editor and patch library for the EA-1 and ER-1 MIDI "
               "synthesizers.\n\n"
               "Patch library in use: %2\n"
               "  (%3).\n"
               "The library is the file %4 in the program's folder,\n"
               "  %5,\n"
               "when a %4 is already there or that folder can be written and the program is\n"
               "  not an installed one; otherwise it is\n"
               "%4 in the user's data folder,\n"
               "  %6.\n\n"
               "Settings: %7\n"
               "MIDI system: set MORVISH_MIDI_API to alsa or jack (core on macOS, winmm on\n"
               "  Windows) to choose one.")
        .arg(QCoreApplication::applicationVersion(),
             QDir::toNativeSeparators(QDir(choice.folder).filePath(fileName)), why, fileName,
             QDir::toNativeSeparators(programFolder),
             QDir::toNativeSeparators(Tilde(LibraryLocation::DataFolder())),
             QDir::toNativeSeparators(Tilde(settings.fileName())));
}

// No other application object may exist during the call; this one is gone on return, which leaves
// room for the program's real one. With both options given, help wins. An empty result means
// neither was asked for.
std::optional<int> HandleInfoOptions(int argc, char** argv) {
    SetProgramNames();
    QCoreApplication application(argc, argv);
    Parser p;
    p.parser.setApplicationDescription(Description());
    // Unknown options are left for the check once Qt has taken its own options away.
    p.parser.parse(QCoreApplication::arguments());
    if (p.parser.isSet(p.help)) {
        Print(stdout, p.parser.helpText());
        return 0;
    }
    if (p.parser.isSet(p.version)) {
        Print(stdout,
              QStringLiteral("Morvish pad %1\n").arg(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

namespace {

// Empty text fails the conversion, so an option that was not given yields nullopt just as "7x" or
// "-1" does; "0" is accepted.
std::optional<int> descriptor(const QString& text) {
    bool ok = false;
    const int fd = text.toInt(&ok, 10);
    return ok && fd >= 0 ? std::optional<int>(fd) : std::nullopt;
}

// The prefix picks the base: "0x1a" is cut to "1a" and read as 26, the same as "26". A bare "0x"
// and the id 0 give nullopt.
std::optional<unsigned long long> windowId(const QString& text) {
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const unsigned long long id = (hex ? text.mid(2) : text).toULongLong(&ok, hex ? 16 : 10);
    return ok && id != 0 ? std::optional<unsigned long long>(id) : std::nullopt;
}

// What is wrong with the plugin editor's options; empty when nothing is.
QString editorProblem(const Parser& p) {
    const QCommandLineOption* const needEditor[] = {&p.fromPlugin, &p.toPlugin, &p.parentWindow};
    if (!p.parser.isSet(p.editor)) {
        for (const QCommandLineOption* option : needEditor)
            if (p.parser.isSet(*option))
                return QStringLiteral("--%1 is for --plugin-editor only.")
                    .arg(option->names().constFirst());
        return {};
    }
    if (!p.parser.positionalArguments().isEmpty())
        return QStringLiteral("--plugin-editor opens no setup file.");
    // Both pipes are required. value() is empty for an option left out, so a missing and a
    // malformed number end in the same message.
    for (const QCommandLineOption* option : {&p.fromPlugin, &p.toPlugin})
        if (!descriptor(p.parser.value(*option)))
            return QStringLiteral("--plugin-editor needs --%1=FD, an open file descriptor.")
                .arg(option->names().constFirst());
    // The parent window is optional, so its value is judged only when the option was given.
    if (p.parser.isSet(p.parentWindow) && !windowId(p.parser.value(p.parentWindow)))
        return QStringLiteral("--parent-window needs a window id, not '%1'.")
            .arg(p.parser.value(p.parentWindow));
    return {};
}

} // namespace

// `arguments` must begin with the program's name, which the parser skips. Only the first problem
// found is printed: a parse error, then a second file, then the editor's options.
std::optional<int> CheckRemainingArguments(const QStringList& arguments) {
    Parser p;
    QString problem;
    if (!p.parser.parse(arguments))
        problem = p.parser.errorText();
    else if (p.parser.positionalArguments().size() > 1)
        problem =
            QStringLiteral("Unexpected argument '%1'.").arg(p.parser.positionalArguments().at(1));
    else
        problem = editorProblem(p);
    if (problem.isEmpty())
        return std::nullopt;
    Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n")
                      .arg(QLatin1String(ApplicationName), problem));
    return 1;
}

// Gives the first file named, or an empty string when there is none or the arguments do not parse.
QString SetupArgument(const QStringList& arguments) {
    Parser p;
    if (!p.parser.parse(arguments) || p.parser.positionalArguments().isEmpty())
        return {};
    return p.parser.positionalArguments().constFirst();
}

// The test for the editor option is needed beside editorProblem, which also finds nothing wrong
// when that option is absent.
std::optional<PluginEditor> PluginEditorArguments(const QStringList& arguments) {
    Parser p;
    if (!p.parser.parse(arguments) || !p.parser.isSet(p.editor) || !editorProblem(p).isEmpty())
        return std::nullopt;
    PluginEditor editor;
    // editorProblem has put these same texts through descriptor and windowId, so the optionals
    // dereferenced here hold values. Loosening its checks would break that.
    editor.fromPlugin = *descriptor(p.parser.value(p.fromPlugin));
    editor.toPlugin = *descriptor(p.parser.value(p.toPlugin));
    if (p.parser.isSet(p.parentWindow))
        editor.parentWindow = *windowId(p.parser.value(p.parentWindow));
    return editor;
}

} // namespace CommandLine
