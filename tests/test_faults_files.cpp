// Faults around the program's files: a store killed half way, a library or folder that cannot
// be written, a full disk, settings and libraries full of junk.

#include "support/FormFixture.h"
#include "support/StoreSequence.h"
#include "support/WriteProtection.h"

#include "core/IniFile.h"
#include "core/StoredSettings.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include <sys/mount.h>
#include <sys/resource.h>

namespace {

// The values that the ER-1 Close Hihat group shows at start-up, as a patch string.
constexpr const char* HihatAtStart = "40407F400040";

void WriteAll(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(WindowSupport::WriteLibraryFile(path, bytes)) << path.toStdString();
}

// Where two byte strings first differ, for failure messages.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i);
}

QByteArray Junk(std::mt19937& random, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Runs `undo` when it goes out of scope, unless lifted earlier.
class Undo {
public:
    Undo() = default;
    explicit Undo(std::function<void()> undo) : undo_(std::move(undo)) {}
    Undo(Undo&& other) noexcept : undo_(std::exchange(other.undo_, nullptr)) {}
    Undo& operator=(Undo&& other) noexcept {
        lift();
        undo_ = std::exchange(other.undo_, nullptr);
        return *this;
    }
    ~Undo() { lift(); }
    void lift() {
        if (undo_)
            std::exchange(undo_, nullptr)();
    }

private:
    std::function<void()> undo_;
};

class FaultFiles : public FormFixture {
protected:
    QString libraryFolder() const override { return dir.filePath(QStringLiteral("lib")); }
    QString unableToWrite() const {
        return QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(libraryPath()) +
               QLatin1Char('.');
    }

    QStringList filesInLibraryFolder() const {
        return QDir(libraryFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

// ---------------------------------------------------------------- a store killed half way

TEST_F(FaultFiles, StoreKilledAtAnyMomentLeavesTheOldOrTheNewLibraryWhole) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    // 20,000 entries, about 2 MB, with another section after them so that new keys go into
    // the middle of the file.
    QByteArray state = "; large library\r\n[patch]\r\n";
    for (int i = 0; i < 20000; ++i)
        state += QStringLiteral("library entry %1 with a name long enough to make the file big="
                                "%2%2%2%2%2%2%2%2%2%2%2%2%2%2%2%2%2\r\n")
                     .arg(i, 5, 10, QLatin1Char('0'))
                     .arg(i % 128, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .toLatin1();
    state += "[other]\r\nkept=1\r\n";
    ASSERT_GT(state.size(), 2'000'000);
    WriteAll(libraryPath(), state);

    long long done = -1; // the last store the file holds
    int strayFiles = 0;
    std::mt19937 random(4242);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", stores done " << done + 1);
        QProcess child;
        child.start(QString::fromLocal8Bit(MORVISH_STORE_CHILD),
                    {libraryPath(), QString::number(done + 1)});
        ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
        QThread::usleep(std::uniform_int_distribution<unsigned>(0, 200'000)(random));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
            << "the child ended by itself: " << child.readAllStandardError().toStdString();

        // The child reports each store once it has returned; the kill may fall after a store
        // has replaced the file but before it was reported.
        QByteArray out = child.readAllStandardOutput();
        out.truncate(out.lastIndexOf('\n') + 1); // a half-written report does not count
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty())
                continue;
            ASSERT_EQ(line.toLongLong(), done + 1);
            ++done;
            state = IniText::WithValue(state, QStringLiteral("patch"), StoreKey(done),
                                       StoreValue(done));
        }
        const QByteArray now = libraryBytes();
        const QByteArray next = IniText::WithValue(state, QStringLiteral("patch"),
                                                   StoreKey(done + 1), StoreValue(done + 1));
        if (now == next) {
            state = next;
            ++done;
        } else {
            ASSERT_EQ(now, state) << "neither the old nor the new library: "
                                  << FirstDifference(now, state);
        }
        strayFiles += static_cast<int>(filesInLibraryFolder().size()) - 1;
    }
    ASSERT_GE(done, 0) << "no store finished in any round; the test proved nothing";
    RecordProperty("stores", static_cast<int>(done + 1));
    RecordProperty("strayFiles", strayFiles);

    // Whatever a killed store left behind, the window lists every name and stores again.
    start();
    const int expected = 20000 + static_cast<int>(std::min<long long>(done + 1, 37));
    // A library this large is sorted on another thread while the window shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ea1synth12->count() == expected; }, 5000))
        << form->ea1synth12->count() << " names, " << expected << " expected";
    typeName(QStringLiteral("after the kills"));
    click("Button16");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(libraryBytes(),
              IniText::WithValue(state, QStringLiteral("patch"), QStringLiteral("after the kills"),
                                 QLatin1String(HihatAtStart)));
}

// ---------------------------------------------------------------- a library that cannot be written

enum class WriteFault { ReadOnlyFile, ReadOnlyFolder, FullDisk, FileSizeLimit };

// The fault, and whether the library is large: a small one waits in Qt's write buffer until
// the store commits, a large one is written straight through.
using UnwritableCase = std::tuple<WriteFault, bool>;

class FaultUnwritable : public FaultFiles, public testing::WithParamInterface<UnwritableCase> {
protected:
    // Puts the library folder on a tmpfs of its own, so that it can be filled.
    std::optional<QString> mountSmallDisk(Undo& unmount) {
        const QByteArray folder = QFile::encodeName(libraryFolder());
        if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k,mode=0755") != 0)
            return QStringLiteral("cannot mount a tmpfs here: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        unmount = Undo([folder] { ::umount2(folder.constData(), MNT_DETACH); });
        return std::nullopt;
    }

    // Sets the fault up; returns why it cannot be done here, if so.
    std::optional<QString> arm(WriteFault fault, Undo& lift) {
        switch (fault) {
        case WriteFault::ReadOnlyFile:
        case WriteFault::ReadOnlyFolder: {
            auto protection = std::make_shared<WriteProtection>(
                fault == WriteFault::ReadOnlyFile ? libraryPath() : libraryFolder());
            if (!protection->Active())
                return QStringLiteral("cannot make the library or its folder unwritable here");
            lift = Undo([protection]() mutable { protection.reset(); });
            return std::nullopt;
        }
        case WriteFault::FullDisk: {
            // Fill every free block; the library itself stays as it is.
            QFile filler(libraryFolder() + QStringLiteral("/filler"));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return QStringLiteral("cannot create the filler file");
            const QByteArray block(4096, 'x');
            while (filler.write(block) > 0) {
            }
            filler.close();
            const QString fillerPath = filler.fileName();
            lift = Undo([fillerPath] { QFile::remove(fillerPath); });
            return std::nullopt;
        }
        case WriteFault::FileSizeLimit: {
            // No file may grow beyond the library's present size: the store's new file is
            // cut short with EFBIG, as on a full disk. SIGXFSZ would end the process.
            rlimit old{};
            if (::getrlimit(RLIMIT_FSIZE, &old) != 0)
                return QStringLiteral("getrlimit failed");
            rlimit limited = old;
            limited.rlim_cur = static_cast<rlim_t>(QFileInfo(libraryPath()).size());
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
                std::signal(SIGXFSZ, oldHandler);
                return QStringLiteral("setrlimit(RLIMIT_FSIZE) refused");
            }
            lift = Undo([old, oldHandler] {
                ::setrlimit(RLIMIT_FSIZE, &old);
                std::signal(SIGXFSZ, oldHandler);
            });
            return std::nullopt;
        }
        }
        return QStringLiteral("unknown fault");
    }
};

TEST_P(FaultUnwritable, StoreReportsThePathAndLeavesTheLibraryAsItWas) {
    const auto [fault, large] = GetParam();
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    Undo unmount;
    if (fault == WriteFault::FullDisk) {
        if (const auto refused = mountSmallDisk(unmount))
            GTEST_SKIP() << refused->toStdString();
    }

    QByteArray before = "[patch]\r\nkeep=00\r\n";
    const int entries = large ? 5000 : 300;
    for (int i = 0; i < entries; ++i)
        before += QByteArray("entry ") + QByteArray::number(i) + "=190000007F00\r\n";
    ASSERT_LT(before.size(), large ? 200'000 : 16'000);
    WriteAll(libraryPath(), before);
    start();
    ASSERT_EQ(form->ea1synth12->count(), entries + 1);

    Undo lift;
    if (const auto refused = arm(fault, lift))
        GTEST_SKIP() << refused->toStdString();
    typeName(QStringLiteral("new"));
    click("Button16");
    typeName(QStringLiteral("KEEP"));
    click("Button16");
    lift.lift();

    EXPECT_EQ(errors, QStringList(2, unableToWrite()));
    EXPECT_EQ(questions, QStringList{"KEEP already exists. Do you want to overwrite?"});
    // A name enters the list only once its write succeeded.
    EXPECT_FALSE(names().contains(QStringLiteral("new")));
    EXPECT_EQ(form->ea1synth12->count(), entries + 1);
    EXPECT_EQ(libraryBytes(), before) << FirstDifference(libraryBytes(), before);
    EXPECT_EQ(filesInLibraryFolder(), QStringList{"morvish.lib"}) << "a temporary file was left";

    // Nothing of the fault outlasts it: the same store now goes through.
    errors.clear();
    typeName(QStringLiteral("new"));
    click("Button16");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(libraryBytes(), before + "new=" + HihatAtStart + "\r\n");
    closeForm();
}

std::string UnwritableCaseName(const testing::TestParamInfo<UnwritableCase>& param) {
    static const char* const faults[] = {"ReadOnlyFile", "ReadOnlyFolder", "FullDiskTmpfs",
                                         "FullDiskFileSizeLimit"};
    return std::string(faults[static_cast<int>(std::get<0>(param.param))]) +
           (std::get<1>(param.param) ? "LargeLibrary" : "SmallLibrary");
}

INSTANTIATE_TEST_SUITE_P(
    Fault, FaultUnwritable,
    testing::Combine(testing::Values(WriteFault::ReadOnlyFile, WriteFault::ReadOnlyFolder,
                                     WriteFault::FullDisk, WriteFault::FileSizeLimit),
                     testing::Bool()),
    UnwritableCaseName);

// ---------------------------------------------------------------- settings full of junk

TEST_F(FaultFiles, JunkSettingsStartTheWindowAndClosingStoresSaneValues) {
    std::mt19937 random(77);
    QByteArray binary = Junk(random, 64 * 1024);
    binary += "\n[setup]\nea1ch=3\n";
    binary += QByteArray(1024 * 1024, '7'); // a 1 MB line without a break
    binary +=
        QByteArrayLiteral("\nhint=\x00\x01\xff\n[setup\n=\n==\n\xef\xbb\xbf\xc3\x28out=\x80\n");
    binary += Junk(random, 4096);

    const struct {
        const char* name;
        std::optional<QByteArray> file; // none: a folder stands where the file should be
        int deviceErrors;
        // Expected selections of channel, channel2, erchannel and the hint tick; -2: any.
        int ea1ch, ea1ch2, er1ch, hint;
    } cases[] = {
        {"texts that are no numbers",
         QByteArray("[setup]\nout=-123456789012\nin=junk\x01\nea1ch=-5\n"
                    "ea1ch2=@Variant(\\0\\0\\0\\x7f\\xff\\xff\\xff\\xffjunk)\n"
                    "er1ch=99999999999999999999\nhint=maybe\n"),
         0, -1, 1, 9, 1},
        {"numbers out of every range",
         QByteArray("[setup]\nout=-3\nin=-70000\nea1ch=16\nea1ch2=0x7FFFFFFF\n"
                    "er1ch=-2147483648\nhint=-0\n"),
         2, -1, -1, -1, 0},
        {"binary file", binary, -2, -2, -2, -2, -2},
        {"folder in place of the file", std::nullopt, 0, 0, 1, 9, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // A settings folder of its own per case, so that no cached copy of a file carries over.
        const QString settingsFolder = dir.filePath(QStringLiteral("settings%1").arg(i));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder);
        const QString settingsFile = settingsFolder + QStringLiteral("/zolvane/morvish.conf");
        if (c.file) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()));
            WriteAll(settingsFile, *c.file);
        } else {
            ASSERT_TRUE(QDir().mkpath(settingsFile));
        }

        errors.clear();
        start(false);
        if (c.deviceErrors >= 0) {
            EXPECT_EQ(errors, QStringList(c.deviceErrors, QStringLiteral("Invalid device ID.")));
        }
        for (const QString& e : errors)
            EXPECT_EQ(e, QStringLiteral("Invalid device ID."));
        // Each channel box shows the stored value as the settings read it, or no selection
        // for a value outside its list.
        {
            const StoredSettings settings;
            const std::pair<QComboBox*, std::pair<const char*, int>> boxes[] = {
                {form->channel, {StoredSettings::KeyEa1Ch, StoredSettings::DefaultEa1Ch}},
                {form->channel2, {StoredSettings::KeyEa1Ch2, StoredSettings::DefaultEa1Ch2}},
                {form->erchannel, {StoredSettings::KeyEr1Ch, StoredSettings::DefaultEr1Ch}}};
            for (const auto& [box, key] : boxes) {
                const int value = settings.ReadInt(key.first, key.second);
                EXPECT_EQ(box->currentIndex(), value >= 0 && value < 16 ? value : -1)
                    << box->objectName().toStdString();
            }
        }
        // An open port is the one its box shows.
        if (form->MidiOutput1->IsOpen()) {
            EXPECT_EQ(form->outbox->currentIndex(), form->MidiOutput1->DeviceID());
        }
        if (form->MidiInput1->IsOpen()) {
            EXPECT_EQ(form->inbox->currentIndex(), form->MidiInput1->DeviceID());
        }
        const int shown[] = {form->channel->currentIndex(), form->channel2->currentIndex(),
                             form->erchannel->currentIndex(), form->showhint1->isChecked()};
        const int expected[] = {c.ea1ch, c.ea1ch2, c.er1ch, c.hint};
        for (int k = 0; k < 4; ++k)
            if (expected[k] != -2) {
                EXPECT_EQ(shown[k], expected[k]) << "box " << k;
            }
        EXPECT_EQ(form->HintsShown(), form->showhint1->isChecked());
        closeForm();

        if (!c.file) {
            EXPECT_TRUE(QFileInfo(settingsFile).isDir()); // nothing to write to; no crash
            continue;
        }
        // Closing stored plain numbers that the next start takes without a complaint.
        const auto number = [&](const char* key, int low, int high) {
            bool ok = false;
            const int value = stored(QLatin1String(key)).toInt(&ok);
            EXPECT_TRUE(ok) << key << " = " << stored(QLatin1String(key)).toStdString();
            EXPECT_GE(value, low) << key;
            EXPECT_LE(value, high) << key;
        };
        number("out", -1, 1);
        // An input that opened nothing stores none (-2), or nothing where none was stored.
        if (!stored(QStringLiteral("in")).isEmpty())
            number("in", -2, -2);
        number("ea1ch", -1, 15);
        number("ea1ch2", -1, 15);
        number("er1ch", -1, 15);
        number("hint", 0, 1);
        errors.clear();
        start(false);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(form->channel->currentIndex(), shown[0]);
        EXPECT_EQ(form->channel2->currentIndex(), shown[1]);
        EXPECT_EQ(form->erchannel->currentIndex(), shown[2]);
        EXPECT_EQ(form->showhint1->isChecked(), shown[3] != 0);
        closeForm();
    }
}

// ---------------------------------------------------------------- a library full of junk

TEST_F(FaultFiles, JunkLibraryWithoutThePatchSectionGetsItAddedAtTheEnd) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    std::mt19937 random(1234);
    QByteArray before = Junk(random, 4 * 1024 * 1024);
    QByteArray longLine = Junk(random, 1024 * 1024);
    longLine.replace('\n', '=');
    before += longLine;
    before += QByteArray(64 * 1024, '\0');
    before += Junk(random, 10 * 1024 * 1024 - before.size());
    before.replace(before.size() - 1, 1, "\x01"); // no line break at the end
    ASSERT_TRUE(IniText::KeyNames(before, QStringLiteral("patch")).isEmpty());
    WriteAll(libraryPath(), before);

    start();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    typeName(QStringLiteral("after junk"));
    click("Button16");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    closeForm();

    const QByteArray after = libraryBytes();
    ASSERT_TRUE(after.startsWith(before)) << FirstDifference(after, before);
    const QString added = QString::fromLatin1(after.mid(before.size()));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(\\r?\\n)\\[patch\\]\\1after junk=") +
                                   HihatAtStart + QStringLiteral("\\1$"))
                    .match(added)
                    .hasMatch())
        << added.toStdString();

    // The next start lists the name, and recalling it puts the values back. (The junk makes
    // the file large enough to be sorted on another thread once the window shows.)
    start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !names().isEmpty(); }, 5000));
    EXPECT_EQ(names(), QStringList{"after junk"});
    for (TDragTweak* f : group("er1ch")->Fields)
        f->SetPosition(1);
    pickName(QStringLiteral("after junk"));
    click("Button18");
    EXPECT_EQ(captionsOf("er1ch"), (QStringList{"64", "64", "127", "64", "off", "64"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FaultFiles, JunkAroundThePatchSectionIsKeptAndItsNamesWork) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    std::mt19937 random(99);
    const QByteArray section = QByteArrayLiteral("\n[patch]\r\nbass=0A0B0C0D0001\r\n"
                                                 "\x01\x02\xff\xfe\x00 no equals sign\r\n"
                                                 "\xe9t\xe9=0102\r\n"
                                                 "[junk]\r\n");
    const QByteArray before = Junk(random, 1024 * 1024) + section + Junk(random, 1024 * 1024);
    const QStringList listed{"bass", QString::fromLatin1("\xe9t\xe9")};
    ASSERT_EQ(IniText::KeyNames(before, QStringLiteral("patch")), listed);
    WriteAll(libraryPath(), before);

    start();
    // A file this large is read on another thread once the window shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !names().isEmpty(); }, 5000));
    EXPECT_EQ(names(), listed);

    // A new name goes in as one line at the end of the section; no other byte moves.
    typeName(QStringLiteral("added"));
    click("Button16");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    const QByteArray after = libraryBytes();
    const QByteArray line = QByteArray("added=") + HihatAtStart;
    const qsizetype at = after.indexOf(line);
    ASSERT_GE(at, 0);
    const qsizetype lineEnd = after.indexOf('\n', at) + 1;
    ASSERT_GT(lineEnd, 0);
    EXPECT_GT(at, after.indexOf("\xe9t\xe9=0102"));
    EXPECT_LT(at, after.indexOf("[junk]"));
    QByteArray without = after;
    without.remove(at, lineEnd - at);
    EXPECT_EQ(without, before) << FirstDifference(without, before);

    pickName(QStringLiteral("bass"));
    click("Button18");
    EXPECT_EQ(captionsOf("er1ch"), (QStringList{"10", "11", "12", "13", "off", "1"}));
    EXPECT_FALSE(bus->sent().empty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// ---------------------------------------------------------------- several programs, one library

TEST_F(FaultFiles, TwoProgramsStoringAtOnceLoseNoName) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    QByteArray before = "[patch]\r\n";
    for (int i = 0; i < 100000; ++i)
        before += QByteArray("patch ") + QByteArray::number(i) + "=40407F400040\r\n";
    WriteAll(libraryPath(), before);

    QProcess first, second;
    first.start(QString::fromLocal8Bit(MORVISH_STORE_CHILD),
                {QStringLiteral("--names"), libraryPath(), QStringLiteral("first "), "100"});
    second.start(QString::fromLocal8Bit(MORVISH_STORE_CHILD),
                 {QStringLiteral("--names"), libraryPath(), QStringLiteral("second "), "100"});
    for (QProcess* child : {&first, &second}) {
        ASSERT_TRUE(child->waitForFinished(600'000)) << child->errorString().toStdString();
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }

    // Every byte of the old library is there, followed by the 200 new entries.
    const QByteArray after = libraryBytes();
    ASSERT_TRUE(after.startsWith(before)) << FirstDifference(after, before);
    QStringList added = QString::fromLatin1(after.mid(before.size()))
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList expected;
    for (const char* prefix : {"first ", "second "})
        for (int i = 0; i < 100; ++i)
            expected.append(QStringLiteral("%1%2=%3")
                                .arg(QLatin1String(prefix))
                                .arg(i)
                                .arg(i % 128, 2, 16, QLatin1Char('0')));
    added.sort();
    expected.sort();
    EXPECT_EQ(added, expected);
    EXPECT_EQ(filesInLibraryFolder(), QStringList{"morvish.lib"}) << "a lock or temporary file";
}

TEST_F(FaultFiles, ANameStoredByAnotherProgramSinceStartUpAsksFirst) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    WriteAll(libraryPath(), "[patch]\r\nkeep=00\r\n");
    start();
    ASSERT_EQ(names(), QStringList{"keep"});
    // Another instance stores "Lead" while this one runs.
    IniFile(libraryPath()).WriteString("patch", "Lead", "7F");
    const QByteArray theirs = libraryBytes();

    answer = false;
    typeName("lead");
    click("Button16");
    EXPECT_EQ(questions, QStringList{"lead already exists. Do you want to overwrite?"});
    EXPECT_EQ(libraryBytes(), theirs);
    EXPECT_EQ(names(), (QStringList{"keep", "Lead"})) << "names found in the file join the list";
    EXPECT_EQ(form->ea1synth12->currentText(), "lead") << "the typed name stays";

    answer = true;
    click("Button16");
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\nkeep=00\r\nLead=") + HihatAtStart + "\r\n");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FaultFiles, ALockHeldByAnotherProgramWaitsAndALockOfADeadOneIsTakenOver) {
    ASSERT_TRUE(QDir().mkpath(libraryFolder()));
    WriteAll(libraryPath(), "[patch]\r\n");
    QProcess holder;
    holder.start(QString::fromLocal8Bit(MORVISH_STORE_CHILD),
                 {QStringLiteral("--hold-lock"), libraryPath()});
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    start();

    // A live holder: the store gives up after its wait, and says why.
    typeName("one");
    click("Button16");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("being changed by another program")) << errors[0].toStdString();
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\n"));
    EXPECT_FALSE(names().contains("one"));

    // The holder dies without letting go: its lock is stale, and the next store takes it.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    errors.clear();
    click("Button16");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(libraryBytes(), QByteArray("[patch]\r\none=") + HihatAtStart + "\r\n");
    EXPECT_EQ(names(), QStringList{"one"});
}

TEST_F(FaultFiles, SettingsThatCannotBeSavedAreReportedAtShutdown) {
    start(false);
    closeForm();
    const QString folder = dir.filePath(QStringLiteral("zolvane"));
    ASSERT_TRUE(QFileInfo(folder + QStringLiteral("/morvish.conf")).isFile());
    WriteProtection readOnly(folder);
    if (!readOnly.Active())
        GTEST_SKIP() << "cannot make a folder read-only here";

    start(false);
    form->erchannel->setCurrentIndex(3);
    errors.clear();
    closeForm();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("The settings could not be saved to " +
                                     QDir::toNativeSeparators(folder + "/morvish.conf")))
        << errors[0].toStdString();
}

} // namespace
