#pragma once

#include "core/ParameterModel.h"
#include "core/Sound.h"

#include <QObject>
#include <QString>

// The setup in use: the file the model's sound was last opened from or saved to, and the sound
// that file holds, so whether the model's sound is modified against it. New, Open and Save
// change the model and the file in use together.
class SetupState : public QObject {
    Q_OBJECT
public:
    explicit SetupState(ParameterModel& model, QObject* parent = nullptr);

    // The setup file in use, an absolute path; empty while there is none.
    QString Path() const { return path_; }
    // Whether a setup file is in use and the model's sound differs from the one it holds.
    bool Modified() const { return modified_; }

    // Every field at its layout value, as one step ("New setup"); no file is in use after it.
    void New();
    // Reads the whole file and checks it before anything changes (throws as SetupFile::Read),
    // then sets the model to its sound as one step ("Open <file name>"); the file is in use.
    void Open(const QString& fileName);
    // Writes the model's sound to the file (throws as SetupFile::Save); the file is in use.
    void Save(const QString& fileName);

signals:
    // Modified() turned. Values arrive in floods from the instruments; this is told only when
    // the answer changes.
    void modifiedChanged(bool modified);

private:
    void use(const QString& fileName, const Sound& sound);
    void check();

    ParameterModel& model_;
    QString path_;
    Sound saved_;
    bool modified_ = false;
};
