/*
 * Drives the real message boxes and file chooser that BoxPrompts opens. A modal box blocks its
 * caller, so each test first queues a zero timer, which fires inside the box's own event loop,
 * records what is shown and closes it. The fixture sends the window's questions to BoxPrompts,
 * while errors still go to the recorder.
 */
#include "controls/BoxPrompts.h"
#include "support/FormFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Use a new one for each box: `buttons` is appended to, never cleared. It is filled by reference
// from a timer, so it must outlive the box.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Answers the next modal box with the button of the given role, recording what it showed.
void answerNextBox(QMessageBox::StandardButton answer, SeenBox& seen) {
    // Call this before the code that opens the box; afterwards would be too late, as that code
    // does not return until the box closes.
    QTimer::singleShot(0, [answer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // The shortcut marks are dropped ("&Yes" becomes "Yes") and the texts sorted, because
        // button order varies with the platform's style.
        for (QAbstractButton* b : box->buttons())
            seen.buttons.append(b->text().remove(QLatin1Char('&')));
        seen.buttons.sort();
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
}

class AskUserBoxTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // RecordingPrompts records the question first, then returns this handler's result instead
        // of `answer`, so the button clicked decides what the window does.
        prompts.onQuestion = [this](const QString& text, int kind) {
            return boxes.AskUser(text, kind);
        };
    }
    BoxPrompts boxes;
};

} // namespace

// The stored key is "bass" and the typed name "Bass": they clash despite the case, the question
// shows the typed spelling, and the overwritten entry keeps the stored one.
TEST_F(AskUserBoxTest, OverwriteQuestionIsAWarningWithYesAndNo) {
    QFile file(dir.path() + QStringLiteral("/morvish.lib"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[patch]\r\nbass=00\r\n");
    file.close();
    TForm1& w = start();
    w.ea1synth12->setEditText(QStringLiteral("Bass"));

    SeenBox seen;
    answerNextBox(QMessageBox::No, seen);
    QTest::mouseClick(w.LibraryButton(QStringLiteral("Button16")), Qt::LeftButton);
    EXPECT_EQ(seen.title, QStringLiteral("Warning"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.text, QStringLiteral("Bass already exists. Do you want to overwrite?"));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
    // No must leave the file byte for byte as it was. It is closed again below because a QFile
    // that is already open refuses a second open.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[patch]\r\nbass=00\r\n"));
    file.close();

    SeenBox again;
    answerNextBox(QMessageBox::Yes, again);
    QTest::mouseClick(w.LibraryButton(QStringLiteral("Button16")), Qt::LeftButton);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[patch]\r\nbass=40407F400040\r\n"));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AskUserBoxTest, InformationBoxHasOnlyOk) {
    start();
    SeenBox seen;
    answerNextBox(QMessageBox::Ok, seen);
    // Asked of BoxPrompts directly, not through the window, so the recorder sees nothing. Kind 0
    // gives the plain box, and its OK counts as true.
    EXPECT_TRUE(boxes.AskUser(QStringLiteral("hello"), 0));
    EXPECT_EQ(seen.title, QStringLiteral("Information"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
}

// The real file chooser: the name typed into it is what comes back, with the setups' suffix
// added when saving only, so a setup without the suffix opens by its own name.
TEST_F(AskUserBoxTest, SetupChooserAddsTheSuffixWhenSavingOnly) {
    // The file must exist, since the chooser refuses to open a name it cannot find.
    QFile plain(dir.filePath(QStringLiteral("mailed setup")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Opening starts from a folder and returns "mailed setup" unchanged; saving starts from a
    // suggested file, and "mine" comes back as "mine.morvish".
    const struct {
        bool forSaving;
        QString suggested, typed, chosen;
    } cases[] = {
        {false, dir.path(), QStringLiteral("mailed setup"),
         dir.filePath(QStringLiteral("mailed setup"))},
        {true, dir.filePath(QStringLiteral("untitled.morvish")), QStringLiteral("mine"),
         dir.filePath(QStringLiteral("mine.morvish"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.forSaving ? "Save" : "Open");
        QStringList filters;
        // Capturing by reference works because ChooseSetupFile returns only after this has run,
        // within the same pass of the loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            filters = dialog->nameFilters();
            // A refusal ("File not found") would stop in a box of its own: close it and the
            // chooser, so that the case fails instead of waiting.
            QTimer::singleShot(0, [] {
                // Queued before accept(), which would block in a refusal box. With no such box
                // open, the cast gives null and nothing happens.
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->reject();
            });
            dialog->selectFile(c.typed);
            // QFileDialog makes accept() protected; through QDialog it is public, and the virtual
            // call still reaches the chooser's version.
            static_cast<QDialog*>(dialog)->accept(); // the chooser's own checks run
            // Still visible means the name was refused; rejecting ends the chooser so that the
            // comparison below can fail.
            if (dialog->isVisible())
                dialog->reject();
        });
        EXPECT_EQ(QFileInfo(boxes.ChooseSetupFile(c.forSaving, c.suggested)).absoluteFilePath(),
                  QFileInfo(c.chosen).absoluteFilePath());
        EXPECT_EQ(filters, (QStringList{QStringLiteral("Morvish pad setups (*.morvish)"),
                                        QStringLiteral("All files (*)")}));
    }
}
