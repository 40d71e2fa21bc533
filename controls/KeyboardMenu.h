#pragma once

#include "midi/TMIDIappUtil.h"

#include <functional>
#include <vector>

class QAction;
class QMenuBar;
class QObject;

// The Keyboard menu of the computer keyboard's player: Play mode ▸ the modes, the state line
// ("Octave 3, transpose 0: Z plays C2"), the octave and transpose items (named by their F-keys),
// and Velocity ▸ the choices. Each item runs the command it is given.
class KeyboardMenu {
public:
    static constexpr int VelocityChoices[] = {40, 64, 80, 100, 127};

    struct Commands {
        std::function<void(TPlayMode mode)> playMode;
        std::function<void(bool up)> octave, transpose;
        std::function<void(int velocity)> velocity;
    };
    struct Items {
        std::vector<QAction*> PlayModes; // by TPlayMode
        QAction* State = nullptr;
        QAction* OctaveUp = nullptr;
        QAction* OctaveDown = nullptr;
        QAction* TransposeUp = nullptr;
        QAction* TransposeDown = nullptr;
        std::vector<QAction*> Velocities; // as VelocityChoices
    };

    // Adds the menu to `bar`; the items' connections end with `context`.
    static Items Build(QMenuBar* bar, QObject* context, const Commands& commands);
    // Names the player's octave, transpose and lowest note, and checks its mode and velocity.
    static void Show(QAction* state, const std::vector<QAction*>& modes,
                     const std::vector<QAction*>& velocities, const TMIDIappUtil& player);
};
