#include "app/BoxPrompts.h"
#include "support/FormFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Answers the next modal box with the button of the given role, recording what it showed.
void answerNextBox(QMessageBox::StandardButton answer, SeenBox& seen) {
    QTimer::singleShot(0, [answer, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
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
        prompts.onQuestion = [this](const QString& text, int kind) {
            return boxes.AskUser(text, kind);
        };
    }
    BoxPrompts boxes;
};

} // namespace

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
    EXPECT_TRUE(boxes.AskUser(QStringLiteral("hello"), 0));
    EXPECT_EQ(seen.title, QStringLiteral("Information"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
}
