/*
 * Builds the Keyboard menu and brings its labels and check marks in line with the player. Control
 * runs one way in each half: a click on an item runs a caller's command, while Show reads the
 * player and writes to the items. Show's setChecked() does not emit triggered(), so refreshing the
 * menu runs no command. The lists that Build returns are matched by position in Show, so their
 * order must stay as built.
 */
#include "controls/KeyboardMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <iterator>

namespace {

constexpr const char* PlayModeNames[] = {
    "Single note", "Major",        "Minor",     "Major 7th", "Minor 7th", "Minor 7th b5",
    "Diminished",  "Dominant 7th", "Major 9th", "Minor 9th", "2nd",       "3rd",
    "4th",         "5th",          "6th",       "7th",       "Octave",
};
// This catches a missing or extra name, not two names in the wrong order: the array is indexed by
// the mode's value.
static_assert(std::size(PlayModeNames) == pm8th + 1);

} // namespace

KeyboardMenu::Items KeyboardMenu::Build(QMenuBar* bar, QObject* context, const Commands& commands) {
    Items items;
    QMenu* keyboard = bar->addMenu(QStringLiteral("&Keyboard"));
    QMenu* modes = keyboard->addMenu(QStringLiteral("Play mode"));
    // The group is exclusive by default, so checking one mode unchecks the one before.
    auto* modeGroup = new QActionGroup(context);
    for (int mode = pmNote; mode <= pm8th; ++mode) {
        QAction* action = modes->addAction(QLatin1String(PlayModeNames[mode]));
        action->setCheckable(true);
        modeGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, context,
                         [run = commands.playMode, mode] { run(static_cast<TPlayMode>(mode)); });
        items.PlayModes.push_back(action);
    }
    keyboard->addSeparator();
    items.State = keyboard->addAction(QString());
    // Disabled because it serves as a line of text; Show writes it.
    items.State->setEnabled(false);
    // The F-keys reach the player as notes do; these items only name them.
    items.OctaveUp = keyboard->addAction(QStringLiteral("Octave up (F4)"));
    items.OctaveDown = keyboard->addAction(QStringLiteral("Octave down (F3)"));
    items.TransposeUp = keyboard->addAction(QStringLiteral("Transpose up (F8)"));
    items.TransposeDown = keyboard->addAction(QStringLiteral("Transpose down (F7)"));
    // `run` refers into `commands` and is valid during this call; the lambdas below take copies
    // that outlast it.
    const struct {
        QAction* item;
        const std::function<void(bool)>& run;
        bool up;
    } steps[] = {{items.OctaveUp, commands.octave, true},
                 {items.OctaveDown, commands.octave, false},
                 {items.TransposeUp, commands.transpose, true},
                 {items.TransposeDown, commands.transpose, false}};
    for (const auto& step : steps)
        QObject::connect(step.item, &QAction::triggered, context,
                         [run = step.run, up = step.up] { run(up); });
    keyboard->addSeparator();
    QMenu* velocities = keyboard->addMenu(QStringLiteral("Velocity"));
    auto* velocityGroup = new QActionGroup(context);
    for (int velocity : VelocityChoices) {
        QAction* action = velocities->addAction(QString::number(velocity));
        action->setCheckable(true);
        velocityGroup->addAction(action);
        QObject::connect(action, &QAction::triggered, context,
                         [run = commands.velocity, velocity] { run(velocity); });
        items.Velocities.push_back(action);
    }
    return items;
}

void KeyboardMenu::Show(QAction* state, const std::vector<QAction*>& modes,
                        const std::vector<QAction*>& velocities, const TMIDIappUtil& player) {
    const int transpose = player.Transpose();
    // The note that Z plays: octave 3 with transpose 0 gives 36, and with transpose -2 it gives
    // 34.
    const int lowest = player.Octave * 12 + transpose;
    state->setText(
        QStringLiteral("Octave %1, transpose %2: Z plays %3")
            .arg(player.Octave)
            .arg(transpose > 0 ? QStringLiteral("+%1").arg(transpose) : QString::number(transpose))
            .arg(TMIDIappUtil::NoteName(lowest).trimmed()));
    const int mode = static_cast<int>(player.Playmode);
    // A mode outside the list leaves the check marks as they were.
    if (mode >= 0 && mode < static_cast<int>(modes.size()))
        modes[std::size_t(mode)]->setChecked(true);
    // A velocity that is not among the choices, such as 90, leaves no item checked.
    for (std::size_t i = 0; i < velocities.size(); ++i)
        velocities[i]->setChecked(VelocityChoices[i] == player.Velocity);
}
