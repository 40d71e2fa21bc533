#pragma once

#include "core/ExploreRounds.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Prompts;
class QCheckBox;
class ReaderNotice;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The window of Explore by ear: the round's eight variants of one group's sound as a list.
// Moving to a variant shows it (and, when asked, plays a test note); a variant is marked by
// ticking it (Space). Next breeds a new round from the marked ones, Back returns to the round
// before, Keep leaves the selected variant in the group, and Close, Escape or the window's
// close button put back the sound from before. The window decides nothing about the model:
// its owner does each of these through the hooks.
class ExploreWindow : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const Sound& sound)> show; // shows and sends, with no undo step
        std::function<void()> play;                   // a short test note on the group
        std::function<void(const Sound& kept)> keep;  // one undo step from the sound before
        std::function<void()> restore;                // the sound from before, sent
        // Stores the round's patches in the library, clashes answered as an import's are.
        std::function<PatchLibrary::MergeResult(const std::vector<PatchLibrary::Patch>& patches)>
            store;
        // Undoes (or redoes) the program's last step as the main window does, from the sound
        // from before, which then is the sound it leaves; returns the step's text, empty when
        // there was none.
        std::function<QString(bool undo)> history;
    };

    ExploreWindow(std::unique_ptr<ExploreRounds> rounds, const QString& groupCaption,
                  Prompts& prompts, Hooks hooks, QWidget* parent = nullptr);

    ExploreRounds& Rounds() { return *rounds_; }
    // The variant shown (the list's current one), or -1 before one is chosen.
    int Selected() const;

    void NextClick();
    void BackClick();
    void KeepClick();
    void StoreClick();
    // Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y: the variant heard gives way to the sound the step
    // leaves, and the list shows none until one is moved to.
    void HistoryStep(bool undo);

    QLabel* roundLabel = nullptr;
    QListWidget* variants = nullptr;
    QLabel* changesLabel = nullptr;
    QCheckBox* playBox = nullptr;
    QPushButton* playButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* keepButton = nullptr;
    QLineEdit* nameBox = nullptr;
    QPushButton* storeButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* statusLine = nullptr;

public slots:
    // Close without Keep: the sound from before comes back.
    void reject() override;

private:
    void fill();
    void selected(int row);
    void updateButtons();
    // Tells a screen reader that the variant in `row` was marked or unmarked.
    void announceMark(int row);
    void guarded(const std::function<void()>& action);

    std::unique_ptr<ExploreRounds> rounds_;
    QString caption_;
    Prompts& prompts_;
    Hooks hooks_;
    bool filling_ = false;
    ReaderNotice* notice_ = nullptr;
    bool done_ = false;
};
