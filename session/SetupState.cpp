/*
 * Tells whether the model's sound still matches the file in use, by comparing it with a kept copy
 * after each value change and after New, Open and Save.
 */
#include "session/SetupState.h"

#include "core/SetupFile.h"

#include <QFileInfo>

SetupState::SetupState(ParameterModel& model, QObject* parent) : QObject(parent), model_(model) {
    // Every change counts, an undo back to the file's sound too.
    connect(&model_, &ParameterModel::valueChanged, this, &SetupState::check);
}

void SetupState::New() {
    Sound::Layout().ApplyTo(model_, QStringLiteral("New setup"));
    path_.clear();
    check();
}

void SetupState::Open(const QString& fileName) {
    const Sound sound = SetupFile::Read(fileName);
    sound.ApplyTo(model_, QStringLiteral("Open %1").arg(QFileInfo(fileName).fileName()));
    use(fileName, sound);
}

void SetupState::Save(const QString& fileName) {
    const Sound sound = Sound::Of(model_);
    SetupFile::Save(fileName, sound);
    use(fileName, sound);
}

void SetupState::use(const QString& fileName, const Sound& sound) {
    path_ = QFileInfo(fileName).absoluteFilePath();
    saved_ = sound;
    // Needed even when no value changed: a save leaves the model as it was, so this call is what
    // turns the modified state off.
    check();
}

void SetupState::check() {
    const bool modified = !path_.isEmpty() && Sound::Of(model_) != saved_;
    if (modified == modified_)
        return;
    modified_ = modified;
    emit modifiedChanged(modified);
}
