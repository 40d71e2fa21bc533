/*
 * Drives the main window through its store and recall buttons and checks what lands in the library
 * file, the name list, the fields and the outgoing MIDI messages. A patch is one line under
 * [patch] with two hex digits for a field, in the group's field order, so 40407F400040 is 64, 64,
 * 127, 64, 0, 64. The tests store or write such lines, pick a name, click, and compare captions
 * with the NRPN sequences sent. The library file outlives closeForm() and is read by the next
 * start(), while errors, questions and sent messages pile up in the fixture until a test clears
 * them.
 */
#include "support/FormFixture.h"
#include "support/WriteProtection.h"

#include "controls/LibraryWindow.h"

#include <QDir>
#include <QFile>

namespace {

using Sequences = std::vector<std::pair<int, int>>;

class FormLibraryTest : public FormFixture {
protected:
    // (LSB, value) of each NRPN sequence sent on `status`; anything else fails the test.
    Sequences sequences(int status, int msb) const {
        Sequences out;
        for (const auto& s : sentSequences()) {
            // EXPECT is used because gtest's ASSERT macros need a function that returns void. A
            // wrong status or MSB is reported, and the sequence is still collected for the
            // caller's comparison.
            EXPECT_EQ(s.status, status);
            EXPECT_EQ(s.msb, msb);
            out.emplace_back(s.lsb, s.value);
        }
        return out;
    }
};

TEST_F(FormLibraryTest, FirstStoresCreateTheLibraryFromTheShownValues) {
    start();
    EXPECT_TRUE(names().isEmpty());
    // The buttons store groups of 6, 10 and 17 fields, so the three lines hold 12, 20 and 34 hex
    // digits.
    const struct {
        const char* name;
        const char* button;
    } stores[] = {{"hat", "Button16"}, {"Synth", "Button6"}, {"part", "S1"}};
    for (const auto& s : stores) {
        typeName(QLatin1String(s.name));
        bus->clearSent();
        click(s.button);
    }
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\n"
                                         "hat=40407F400040\r\n"
                                         "Synth=024B4B0000407F400040\r\n"
                                         "part=190000007F000040640040404000194B00\r\n"));
    // The file keeps the order of storing, but the list is sorted without regard to case; plain
    // character order would put Synth first.
    EXPECT_EQ(names(), (QStringList{"hat", "part", "Synth"}));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(bus->sent().empty());

    closeForm();
    start();
    EXPECT_EQ(names(), (QStringList{"hat", "part", "Synth"}));
    EXPECT_EQ(form->ea1synth12->currentIndex(), -1);
    EXPECT_EQ(form->ea1synth12->currentText(), "");
}

TEST_F(FormLibraryTest, RecallSetsAndSendsFieldsByPosition) {
    // Values are handed out by position, whatever group stored the patch. Surplus pairs are
    // dropped, and fields beyond the last pair keep their starting values and send nothing. With
    // 40407F400040 on the ten fields of er1synth1, the fourth pair, 64, exceeds its list and ends
    // on the last entry, tri, sent as 127, while the last four fields stay as they were.
    const struct {
        const char* name;
        const char* value;
        const char* button;
        const char* group;
        // Captions of the whole group after the recall. In 40407 the lone last digit reads as 7.
        // In 0A0BG1400000 reading stops at G1: the final 00 would have turned the last field to 0,
        // yet it still shows 64.
        QStringList shows;
        Sequences sends; // (LSB, value) on the ER-1 channel
        const char* error = nullptr;
        bool failSends = false;
    } cases[] = {
        {"synth",
         "024B4B0000407F400040",
         "Button18",
         "er1ch",
         {"2", "75", "75", "0", "off", "64"},
         {{42, 2}, {48, 75}, {47, 75}, {41, 0}, {49, 0}, {40, 64}}},
        {"drum",
         "40407F400040",
         "Button12",
         "er1synth1",
         {"64", "64", "127", "tri", "saw", "64", "127", "64", "off", "64"},
         {{2, 64}, {6, 64}, {5, 127}, {3, 127}, {4, 0}, {8, 64}}},
        {"odd length",
         "40407",
         "Button18",
         "er1ch",
         {"64", "64", "7", "64", "off", "64"},
         {{42, 64}, {48, 64}, {47, 7}}},
        {"lower case",
         "7f0a",
         "Button18",
         "er1ch",
         {"127", "10", "127", "64", "off", "64"},
         {{42, 127}, {48, 10}}},
        {"beyond off/on",
         "00007F",
         "Button26",
         "er1efx",
         {"0", "0", "on", "off", "0", "0", "0", "off"},
         {{100, 0}, {101, 0}, {102, 127}}},
        {"bad pair",
         "0A0BG1400000",
         "Button18",
         "er1ch",
         {"10", "11", "127", "64", "off", "64"},
         {{42, 10}, {48, 11}},
         "'$G1' is not a valid integer value."},
        // Every field is set; nothing goes out after the first failure, reported once.
        {"synth",
         "024B4B0000407F400040",
         "Button18",
         "er1ch",
         {"2", "75", "75", "0", "off", "64"},
         {},
         "boom.",
         true},
    };
    QByteArray file("[other]\r\nx=1\r\n[patch]\r\n");
    // The failing case recalls the same synth line as the first one, so adding it again would put
    // a duplicate key in the file.
    for (const auto& c : cases)
        if (!c.failSends)
            file += QByteArray(c.name) + '=' + c.value + "\r\n";
    writeLibrary(file);

    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.failSends ? ", sends failing" : ""));
        // A new window for each case brings the starting values back. Otherwise the 0 that synth
        // leaves in the fourth field would show up in the odd length case, which expects 64.
        start();
        pickName(QLatin1String(c.name));
        errors.clear();
        bus->clearSent();
        bus->failSendsWith = c.failSends ? "boom" : "";
        click(c.button);
        EXPECT_EQ(captionsOf(c.group), c.shows);
        EXPECT_EQ(sequences(0xB9, 2), c.sends);
        EXPECT_EQ(errors, c.error ? QStringList{QLatin1String(c.error)} : QStringList{});
        closeForm();
    }
    // Recalling must leave the file byte for byte as it was, the malformed lines included.
    EXPECT_EQ(libraryBytes(), file);
}

TEST_F(FormLibraryTest, PartPatchMovesToTheOtherPart) {
    start();
    int next = 3; // a different value in each field, as far as its list allows
    // std::min keeps the position inside the list: an off/on field gets 1 and a three-entry list
    // gets 2, while a 0 to 127 field takes the number itself.
    for (TDragTweak* f : group("ea1part1")->Fields)
        f->SetPosition(std::min(next++, static_cast<int>(f->Items().size()) - 1));
    typeName("both");
    click("S1");
    pickName("both");
    bus->clearSent();
    click("Button3");

    EXPECT_EQ(captionsOf("ea1part2"), captionsOf("ea1part1"));
    Sequences expected;
    // Tag is the LSB of the receiving field, so a patch takes on the addresses of the group it is
    // recalled into. A two-entry list sends 0 or 127, a longer one its position.
    for (TDragTweak* f : group("ea1part2")->Fields)
        expected.emplace_back(f->Tag, f->Items().size() == 2 ? f->Position() * 127 : f->Position());
    EXPECT_EQ(sequences(0xB1, 3), expected);
    EXPECT_EQ(expected.front().first, 32); // "Porta" first, in child order
}

TEST_F(FormLibraryTest, OverwriteAsksWithTheNameAsTyped) {
    start();
    typeName("bass");
    click("Button16");
    ASSERT_EQ(libraryBytes(), QByteArray("[patch]\r\nbass=40407F400040\r\n"));
    EXPECT_TRUE(questions.isEmpty());

    // Turns the first pair from 40 into 01, so that an overwrite can be told from an untouched
    // line.
    field("DragTweak75")->SetPosition(1);
    typeName("Bass");
    answer = false;
    click("Button16");
    // The question quotes the typed Bass although the stored key is bass. Names match without
    // regard to case, and the overwritten line keeps its first spelling.
    EXPECT_EQ(questions, QStringList{"Bass already exists. Do you want to overwrite?"});
    EXPECT_EQ(questionKinds, std::vector<int>{1});
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\nbass=40407F400040\r\n"));

    answer = true;
    click("Button16");
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\nbass=01407F400040\r\n"));
    EXPECT_EQ(names(), QStringList{"bass"});
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FormLibraryTest, OverwriteStoresTheValuesAsTheQuestionIsAnswered) {
    start();
    typeName("hat");
    click("Button16");
    // The instrument moves "decay" while the question is open.
    prompts.onQuestion = [this](const QString&, int) {
        // Together these make one NRPN change on channel 10: controller 99 gives MSB 2, 98 gives
        // LSB 48, and 6 carries the value 0x11, which is 17.
        for (const Bytes& m : {Bytes{0xB9, 99, 2}, Bytes{0xB9, 98, 48}, Bytes{0xB9, 6, 0x11}})
            EXPECT_TRUE(bus->deliver(0, m));
        // The window takes in delivered messages through the event loop, so it has to run before
        // the answer is given.
        QCoreApplication::processEvents();
        return true;
    };
    click("Button16");
    EXPECT_EQ(field("DragTweak80")->Caption(), "17");
    // The second pair went from 40 to 11, so the fields are read after the answer and not when the
    // button is clicked.
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\nhat=40117F400040\r\n"));
}

TEST_F(FormLibraryTest, RecallTakesOnlyANamePickedFromTheList) {
    writeLibrary("[patch]\r\nlead=7F0A\r\n");
    start();
    const QStringList before = captionsOf("er1ch");
    // Typing over a picked entry, even the same name, leaves no entry picked.
    pickName("lead");
    typeName("lead");
    // Return in the name box does not pick the entry that matches the typed text either.
    // The key goes where the window's own keys go: to the focused widget, the box itself.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(form->ea1synth12->lineEdit(), Qt::Key_Return);
    bus->clearSent();
    click("Button18");
    EXPECT_EQ(captionsOf("er1ch"), before);
    EXPECT_TRUE(bus->sent().empty());
    pickName("lead");
    click("Button18");
    EXPECT_EQ(field("DragTweak75")->Caption(), "127");
    EXPECT_EQ(field("DragTweak80")->Caption(), "10");

    // A name just stored is in the list but not picked.
    field("DragTweak75")->SetPosition(5);
    typeName("pad");
    click("Button16");
    EXPECT_EQ(names(), (QStringList{"lead", "pad"}));
    // Differs from the 5 stored in pad, so an unwanted recall would be visible.
    field("DragTweak75")->SetPosition(9);
    bus->clearSent();
    click("Button18");
    EXPECT_EQ(field("DragTweak75")->Caption(), "9");
    EXPECT_TRUE(bus->sent().empty());

    pickName("pad");
    click("Button18");
    EXPECT_EQ(field("DragTweak75")->Caption(), "5");
    EXPECT_EQ(sequences(0xB9, 2).size(), 6u);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(FormLibraryTest, NamesAnIniKeyCannotCarryAreRefused) {
    const QByteArray file("[patch]\r\nkeep=00\r\n");
    writeLibrary(file);
    start();

    // An empty name box: store and recall do nothing at all.
    click("Button16");
    click("Button18");
    EXPECT_TRUE(errors.isEmpty());

    // In an INI file an equals sign ends the key, a bracket opens a section, a semicolon or hash
    // starts a comment, and spaces around a key are trimmed, so such names would not come back as
    // typed.
    const char* const typed[] = {"a=b", " lead", "lead ", "[x", ";c", "#c", "   "};
    const char* const pasted[] = {"a\nb", "a\rb", "a\tb"};
    std::vector<QString> unsafe;
    for (const char* name : typed)
        unsafe.push_back(QLatin1String(name));
    for (const char* name : pasted)
        unsafe.push_back(QLatin1String(name));
    for (const QString& name : unsafe) {
        SCOPED_TRACE(name.toStdString());
        errors.clear();
        // Return and Tab act as commands in a line edit and insert no character, so these names
        // are set whole.
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) ||
            name.contains(QLatin1Char('\t')))
            form->ea1synth12->setEditText(name);
        else
            typeName(name);
        // Stops if the box altered the name, since the refusal would then be tested on a different
        // text.
        ASSERT_EQ(form->ea1synth12->currentText(), name);
        click("Button16");
        ASSERT_EQ(errors.size(), 1);
        EXPECT_FALSE(errors.front().isEmpty());
        EXPECT_EQ(libraryBytes(), file);
        EXPECT_EQ(names(), QStringList{"keep"});
    }
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(bus->sent().empty());
}

TEST_F(FormLibraryTest, ReadOnlyLibraryReportsItsPath) {
    const QByteArray file("[patch]\r\nkeep=00\r\n");
    writeLibrary(file);
    WriteProtection readOnly(libraryPath());
    // An account with full rights may still open a protected file, and then the failure cannot be
    // provoked. Opening for append leaves the contents alone.
    if (!readOnly.Active() || QFile(libraryPath()).open(QIODevice::Append))
        GTEST_SKIP() << "cannot make a file read-only here";
    start();
    const QString message = "Unable to write to " +
                            QDir::toNativeSeparators(QFileInfo(libraryPath()).absoluteFilePath()) +
                            ".";

    typeName("new");
    click("Button16");
    EXPECT_EQ(errors, QStringList{message});
    // A name enters the list only once its write succeeded.
    EXPECT_EQ(names(), (QStringList{"keep"}));

    typeName("keep");
    click("Button16");
    // The existing name is noticed before the write is tried, so the question appears even though
    // the write then fails.
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(errors, (QStringList{message, message}));
    EXPECT_EQ(libraryBytes(), file);
}

// A library too large to read during start-up is sorted on another thread while the window
// shows. Whatever needs the names before it is done takes them at once: a store, the library
// window. Left alone, the names arrive by themselves and the typed text stays.
TEST_F(FormLibraryTest, ALargeLibraryArrivesAfterStartAndIsTakenWhenFirstNeeded) {
    QByteArray file = "[patch]\r\n";
    int count = 0;
    // Ends with the first line past the limit, which makes the file just too large to be read at
    // once. count is then the number of names, and the store below adds one more.
    while (file.size() <= TForm1::LibraryReadAtOnce)
        file += "patch " + QByteArray::number(count++) + "=40407F400040\r\n";
    writeLibrary(file);

    start();
    form->ea1synth12->setEditText(QStringLiteral("new"));
    click("Button16");
    EXPECT_EQ(form->ea1synth12->count(), count + 1);
    EXPECT_EQ(form->ea1synth12->currentText(), "new");
    EXPECT_EQ(form->ea1synth12->findText("patch 1234", Qt::MatchExactly),
              form->Patches().rowOf(QStringLiteral("patch 1234")));

    closeForm();
    start();
    form->ManageLibraryClick();
    EXPECT_EQ(form->LibraryManager->Model().rowCount(), count + 1);
    EXPECT_TRUE(form->LibraryManager->Select({QStringLiteral("patch 77")}));

    closeForm();
    start();
    form->ea1synth12->setEditText(QStringLiteral("typed"));
    // Nothing asks for the names in this round, so the wait runs the event loop until they come
    // in, for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ea1synth12->count() == count + 1; }, 5000));
    EXPECT_EQ(form->ea1synth12->currentText(), "typed");
    EXPECT_EQ(form->ea1synth12->currentIndex(), -1);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
