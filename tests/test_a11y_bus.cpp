// The window as a screen reader reads it over the accessibility bus (AT-SPI): a reader script
// under the system's Python with pyatspi asks for the tree, sets a value and reads one back,
// while the window runs on the in-memory MIDI system. Run by tests/a11y/run-bus-test.sh, which
// provides the display, the session bus and the accessibility bus.
#include "support/MemoryMidiBackend.h"
#include "support/WindowSupport.h"

#include "app/Unit1.h"
#include "controls/EditHistory.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "core/ParameterMap.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using WindowSupport::NrpnSent;
using Bytes = std::vector<unsigned char>;

// The reader script, one command and one JSON reply per line. The window keeps handling events
// while a reply is awaited: the reader's questions are answered by the window's event loop.
class ScreenReader {
public:
    bool start() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(MORVISH_SCREEN_READER),
                        QString::number(QCoreApplication::applicationPid())});
        return process_.waitForStarted(10000);
    }
    ~ScreenReader() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!QTest::qWaitFor([this] { return process_.state() == QProcess::NotRunning; }, 5000))
            process_.kill();
        process_.waitForFinished(2000);
    }

    QJsonObject ask(const QString& command) {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        if (!QTest::qWaitFor([this] { return process_.canReadLine(); }, 60000))
            return {{QStringLiteral("error"), QStringLiteral("no reply to ") + command}};
        return QJsonDocument::fromJson(process_.readLine()).object();
    }

private:
    QProcess process_;
};

class AccessibilityBus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        window = std::make_unique<WindowSupport::MemoryWindow>();
        window->form->show();
        window->form->activateWindow(); // the keys go to its focused field
        ASSERT_TRUE(QTest::qWaitForWindowActive(window->form.get()));
        reader = std::make_unique<ScreenReader>();
        ASSERT_TRUE(reader->start());
    }
    static void TearDownTestSuite() {
        reader.reset();
        window.reset();
    }

    void SetUp() override {
        if (!reader)
            GTEST_SKIP() << "the window or the reader did not start";
    }

    TForm1& form() { return *window->form; }
    static QString nameOf(const TDragTweak* field) {
        const auto* group = static_cast<const TParamGroup*>(field->parentWidget());
        const auto& def = group->Def().fields;
        for (const auto& f : def)
            if (QLatin1String(f.name.data(), qsizetype(f.name.size())) == field->objectName())
                return group->title() + QLatin1Char(' ') +
                       QLatin1String(f.label.data(), qsizetype(f.label.size()));
        return {};
    }

    static inline std::unique_ptr<WindowSupport::MemoryWindow> window;
    static inline std::unique_ptr<ScreenReader> reader;
};

TEST_F(AccessibilityBus, EveryFieldIsANamedSliderWithItsValueAndEveryButtonItsOwnName) {
    const QJsonObject tree = reader->ask(QStringLiteral("tree"));
    ASSERT_FALSE(tree.contains(QStringLiteral("error"))) << tree["error"].toString().toStdString();
    std::map<QString, QJsonObject> sliders;
    QStringList library;
    for (const QJsonValue& entry : tree["objects"].toArray()) {
        const QJsonObject o = entry.toObject();
        const QString name = o["name"].toString();
        if (o["role"] == QStringLiteral("slider"))
            EXPECT_TRUE(sliders.emplace(name, o).second)
                << "two sliders named " << name.toStdString();
        else if (name.startsWith(QStringLiteral("Store ")) ||
                 name.startsWith(QStringLiteral("Recall ")))
            library.append(name);
    }
    EXPECT_EQ(sliders.size(), std::size_t(ParameterMap::FieldCount));
    for (const TDragTweak* field : form().AllFields) {
        const QString name = nameOf(field);
        SCOPED_TRACE(name.toStdString());
        const auto found = sliders.find(name);
        ASSERT_NE(found, sliders.end());
        const QJsonObject& o = found->second;
        EXPECT_EQ(o["value"].toDouble(), field->Position());
        EXPECT_EQ(o["min"].toDouble(), 0);
        EXPECT_EQ(o["max"].toDouble(), field->Items().size() - 1);
        EXPECT_EQ(o["step"].toDouble(), 1);
        EXPECT_EQ(o["text"].toString(), field->DisplayText());
        EXPECT_EQ(o["description"].toString(), field->toolTip());
    }
    QSet<QString> expected;
    for (const TParamGroup* g : form().Groups)
        expected << QStringLiteral("Store ") + g->title() << QStringLiteral("Recall ") + g->title();
    EXPECT_EQ(library.size(), 26);
    EXPECT_EQ(QSet<QString>(library.begin(), library.end()), expected);
}

TEST_F(AccessibilityBus, AValueSetThroughTheBusGoesOutOnTheWire) {
    window->bus->clearSent();
    const int stepsBefore = form().History().Stack().count();
    const QJsonObject reply = reader->ask(QStringLiteral("set ER-1 Synth 1 wave 1"));
    ASSERT_TRUE(reply.contains(QStringLiteral("done"))) << reply["error"].toString().toStdString();
    auto sent = [this] {
        std::vector<Bytes> out;
        for (const auto& s : window->bus->sent())
            out.push_back(s.bytes);
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() >= 3; }, 5000));
    EXPECT_EQ(WindowSupport::ReadNrpnSequences(sent()),
              (std::vector<NrpnSent>{{0xB9, 2, 3, 127}})); // ER-1 on channel 10, "tri"
    EXPECT_EQ(form().Field(QStringLiteral("DragTweak38"))->Caption(), "tri");
    EXPECT_EQ(form().History().Stack().count(), stepsBefore + 1);
}

TEST_F(AccessibilityBus, AReceivedValueIsReadBack) {
    for (const Bytes& m : {Bytes{0xB9, 99, 2}, Bytes{0xB9, 98, 2}, Bytes{0xB9, 6, 100}})
        ASSERT_TRUE(window->bus->deliver(0, m));
    TDragTweak* pitch = form().Field(QStringLiteral("DragTweak35"));
    ASSERT_TRUE(QTest::qWaitFor([pitch] { return pitch->Position() == 100; }, 5000));
    const QJsonObject reply = reader->ask(QStringLiteral("read ER-1 Synth 1 pitch"));
    EXPECT_EQ(reply["value"].toDouble(), 100) << reply["error"].toString().toStdString();
    EXPECT_EQ(reply["text"].toString(), "100");
}

} // namespace

namespace {

TEST_F(AccessibilityBus, EveryChangeOfAFollowedValueIsAnnounced) {
    TDragTweak* pitch = form().Field(QStringLiteral("DragTweak35"));
    const QJsonObject watching = reader->ask(QStringLiteral("watch ER-1 Synth 1 pitch"));
    ASSERT_TRUE(watching.contains(QStringLiteral("watching")));

    // Received from the instrument, stepped from the keyboard, undone, reset with its group.
    for (const Bytes& m : {Bytes{0xB9, 99, 2}, Bytes{0xB9, 98, 2}, Bytes{0xB9, 6, 40}})
        ASSERT_TRUE(window->bus->deliver(0, m));
    ASSERT_TRUE(QTest::qWaitFor([pitch] { return pitch->Position() == 40; }, 5000));
    pitch->setFocus();
    // With the bus on, Qt hands each key to the bus first (a screen reader may take it) and
    // delivers it when the bus answers.
    QTest::keyClick(pitch, Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([pitch] { return pitch->Position() == 41; }, 5000));
    form().UndoAction->trigger();
    form().currentGroup = form().Group(QStringLiteral("er1synth1"));
    form().Reset1->trigger();
    ASSERT_EQ(pitch->Position(), pitch->PositionDefault);

    const QJsonObject reply = reader->ask(QStringLiteral("events 4"));
    QList<int> values;
    for (const QJsonValue& v : reply["values"].toArray())
        values.append(int(v.toDouble()));
    EXPECT_EQ(values.size(), 4);
    EXPECT_EQ(values.last(), pitch->PositionDefault);
}

} // namespace

namespace {

// Qt hands each key to the bus and delivers it again when the bus lets it through: the window
// must act on it once.
TEST_F(AccessibilityBus, AKeyActsOnceWhileTheBusSeesTheKeysFirst) {
    TDragTweak* pitch = form().Field(QStringLiteral("DragTweak35"));
    pitch->setFocus();
    window->bus->clearSent();
    const int octave = form().engine.Octave;
    QTest::keyClick(pitch, Qt::Key_F4);
    QTest::keyClick(pitch, Qt::Key_Z);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->bus->sent().size() >= 2; }, 5000));
    QTest::qWait(300); // anything that would come twice
    EXPECT_EQ(form().engine.Octave, octave + 1);
    std::vector<Bytes> out;
    for (const auto& s : window->bus->sent())
        out.push_back(s.bytes);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][0], 0x99); // the ER-1's channel: the focused field's group
    EXPECT_EQ(out[0][1], (octave + 1) * 12);
    EXPECT_EQ(out[1], (Bytes{0x89, static_cast<unsigned char>((octave + 1) * 12), 0}));
}

} // namespace

namespace {

// The accessibility events the window raises while one of these is alive (they go to it
// instead of the bus), with what each was about.
class AccessibilityEvents {
public:
    struct Seen {
        QAccessible::Event type;
        QString name;
    };
    AccessibilityEvents() {
        seen().clear();
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* about = event->accessibleInterface();
            seen().push_back({event->type(), about ? about->text(QAccessible::Name) : QString()});
        });
    }
    ~AccessibilityEvents() { QAccessible::installUpdateHandler(previous_); }
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    static std::vector<Seen>& seen() {
        static std::vector<Seen> events;
        return events;
    }
    // The names of what took the focus, in order.
    static QStringList focused() {
        QStringList names;
        for (const Seen& e : seen())
            if (e.type == QAccessible::Focus)
                names.append(e.name);
        return names;
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

// A screen reader says what takes the focus: the entry a drop-down shows now takes it when the
// box has the focus, so the reader says the new entry.
TEST_F(AccessibilityBus, ADropDownsNewEntryTakesTheReadersFocusWhileTheBoxHasTheFocus) {
    QComboBox* channel = form().channel;
    channel->setCurrentIndex(0);
    channel->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([channel] { return channel->hasFocus(); }, 5000));
    AccessibilityEvents events;

    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(channel, key);
    ASSERT_TRUE(QTest::qWaitFor([] { return AccessibilityEvents::focused().size() >= 3; }, 5000));
    EXPECT_EQ(AccessibilityEvents::focused(), (QStringList{"2", "3", "2"}));
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(channel);
    EXPECT_TRUE(box->child(1)->state().focused);
    EXPECT_FALSE(box->child(2)->state().focused);
    // The program sets the box that has the focus: the reader hears that too.
    channel->setCurrentIndex(9);
    EXPECT_EQ(AccessibilityEvents::focused().value(3), "10");

    // Without the focus, a change is told as a change of the box's text, and focuses nothing.
    form().contfire->setFocus();
    AccessibilityEvents::seen().clear();
    form().channel2->setCurrentIndex(6);
    EXPECT_TRUE(AccessibilityEvents::focused().isEmpty());
    bool textChanged = false;
    for (const auto& e : AccessibilityEvents::seen())
        textChanged |= e.type == QAccessible::TextUpdated && e.name == "EA-1 Part 2 channel";
    EXPECT_TRUE(textChanged);
}

} // namespace
