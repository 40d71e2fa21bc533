#include "Unit1.h"

#include "app/IniFile.h"
#include "app/ParameterMap.h"
#include "app/PatchString.h"
#include "app/SettingsValue.h"
#include "app/TApplication.h"
#include "app/TParamGroup.h"
#include "app/TShape.h"
#include "controls/DragStep.h"
#include "controls/TDragTweak.h"
#include "controls/VirtualKey.h"
#include "core/LibraryLocation.h"
#include "midi/HandlerErrors.h"
#include "midi/MidiErrors.h"
#include "midi/SharedRandom.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace {

// Settings: organisation and application give the key "software\zolvane\morvish" on Windows.
constexpr const char* SettingsOrganisation = "zolvane";
constexpr const char* SettingsApplication = "morvish";
constexpr const char* SettingsGroup = "setup";
constexpr const char* KeyOut = "out";
constexpr const char* KeyIn = "in";
constexpr const char* KeyEa1Ch = "ea1ch";
constexpr const char* KeyEa1Ch2 = "ea1ch2";
constexpr const char* KeyEr1Ch = "er1ch";
constexpr const char* KeyHint = "hint";
constexpr int DeviceNotSet = -2;

constexpr const char* PatchSection = "patch";
constexpr const char* OverwriteQuestion = " already exists. Do you want to overwrite?";

constexpr int LedIntervalMs = 135;
const QColor Maroon(128, 0, 0);
const QColor LedLit(255, 0, 0);

QFont windowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}

QFont fieldFont() {
    QFont font = windowFont();
    font.setPixelSize(9);
    return font;
}

QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A handler entered from a signal: its error goes to the error box from here.
template <class Handler> auto guarded(Handler handler) {
    return [handler] { HandlerErrors::Guard(handler); };
}

QColor colourOf(ParameterMap::Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Selects an entry without raising the box's change handler; an index without an entry
// leaves the box without a selection.
void selectSilently(QComboBox* box, int index) {
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QComboBox* makeChannelBox(QWidget* parent, const char* name, const QString& hint) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    for (int channel = 1; channel <= 16; ++channel)
        box->addItem(QStringLiteral(" %1").arg(channel));
    box->setToolTip(hint);
    return box;
}

QComboBox* makeDeviceBox(QWidget* parent, const char* name, const QString& hint, int x) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, 2, 185, 21);
    box->setMaxVisibleItems(20);
    box->setToolTip(hint);
    return box;
}

// A thin filled bar, as the library box draws under its two rows.
void makeLine(QWidget* parent, const QRect& geometry, const QColor& colour) {
    auto* line = new QWidget(parent);
    line->setGeometry(geometry);
    line->setAutoFillBackground(true);
    QPalette fill = line->palette();
    fill.setColor(QPalette::Window, colour);
    line->setPalette(fill);
}

// The order of the name list: alphabetical, letter case ignored.
bool precedesIgnoringCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y - 3); // the layout gives the text's top; Qt's label adds a small margin
    label->adjustSize();
    return label;
}

struct LibraryButtonDef {
    const char* group;
    int x, width;
    const char* store;
    const char* recall;
    const char* storeCaption;
    const char* recallCaption;
};

constexpr LibraryButtonDef LibraryButtons[] = {
    {"ea1part1", 39, 33, "S1", "Button4", "S1", "S1"},
    {"ea1part2", 76, 33, "Button2", "Button3", "S2", "S2"},
    {"er1synth1", 126, 23, "Button6", "Button12", "S1", "S1"},
    {"er1synth2", 150, 23, "Button5", "Button11", "S2", "S2"},
    {"er1synth3", 174, 23, "Button8", "Button10", "S3", "S3"},
    {"er1synth4", 198, 23, "Button7", "Button9", "S4", "S4"},
    {"er1ch", 224, 23, "Button16", "Button18", "CH", "CH"},
    {"er1oh", 248, 23, "Button15", "Button20", "OH", "OH"},
    {"er1clap", 272, 23, "Button14", "Button19", "CL", "CL"},
    {"er1crash", 296, 23, "Button13", "Button17", "CR", "CR"},
    {"er1a1", 333, 33, "Button21", "Button22", "A1", "A1"},
    {"er1a2", 370, 33, "Button24", "Button23", "A2", "A2"},
    {"er1efx", 432, 33, "Button25", "Button26", "save", "load"},
};

} // namespace

TForm1::TForm1(std::unique_ptr<IMidiSystem> midi, const QString& libraryFolder, QWidget* parent)
    : QWidget(parent), midi_(midi ? std::move(midi) : CreateDefaultMidiSystem()),
      libraryFolder_(libraryFolder.isEmpty()
                         ? LibraryLocation::Folder(TMIDIappUtil::GetAppFolder())
                         : libraryFolder) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(Caption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The window's outer size is 714 x 547 with a standard frame; no control follows a resize.
    setFixedSize(706, 520);
    setFont(windowFont());

    buildGroups();
    buildDeviceControls();
    buildLibraryBox();
    buildMenu();
    setTabOrder();

    Timer1 = new QTimer(this);
    Timer1->setInterval(LedIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    MidiOutput1 = std::make_unique<TMidiOutput>(midi_->makeOutput());
    MidiInput1 = new TMidiInput(midi_->makeInput(), this);
    MidiInput1->Capacity = 2048;
    MidiInput1->SysexBufferSize = 4096;
    MidiInput1->OnMidiInput = [this](TMidiInput* sender) { MidiInput1MidiInput(sender); };

    engine.OUTPUT = MidiOutput1.get();
    engine.INPUT = MidiInput1;
    engine.Channel = 0;
    engine.Octave = 3;
    engine.Velocity = 100;
    engine.VelRnd = 10;
    engine.Playmode = pmNote;

    // Key preview: the window sees every key before the focused control does.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);

    FormCreate();
    contupdate->setFocus();
    // Centred on the screen when first shown (714 x 547 with the frame).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(714 / 2, 547 / 2));
}

TForm1::~TForm1() {
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    FormDestroy();
    // The children die after this part of the window; what they signal on the way out must
    // not reach the window's handlers.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TForm1::buildDeviceControls() {
    makeLabel(this, QStringLiteral("Out"), 16, 8);
    outbox = makeDeviceBox(this, "outbox", QStringLiteral("MIDI output"), 38);
    connect(outbox, &QComboBox::activated, this, guarded([this] { outboxChange(); }));

    makeLabel(this, QStringLiteral("In"), 256, 8);
    inLED = new TShape(this);
    inLED->setObjectName(QStringLiteral("inLED"));
    inLED->setGeometry(269, 11, 8, 8);
    inLED->SetBrushColor(Maroon);
    inLED->SetPenColor(Maroon);
    inLED->setToolTip(QStringLiteral("MIDI in LED"));

    inbox = makeDeviceBox(this, "inbox", QStringLiteral("MIDI input"), 280);
    connect(inbox, &QComboBox::activated, this, guarded([this] { inboxChange(); }));

    makeLabel(this, QStringLiteral("EA-1: 1 Ch"), 482, 8);
    channel = makeChannelBox(this, "channel", QStringLiteral("MIDI Channel of EA-1 part 1"));
    channel->setGeometry(535, 3, 49, 21);
    makeLabel(this, QStringLiteral("EA-1:2 Ch"), 596, 8);
    channel2 = makeChannelBox(this, "channel2", QStringLiteral("MIDI channel of EA-1 part 2"));
    channel2->setGeometry(647, 3, 49, 21);
    makeLabel(this, QStringLiteral("ER-1 Ch"), 605, 31);
    erchannel = makeChannelBox(this, "erchannel", QStringLiteral("MIDI channel of ER-1"));
    erchannel->setGeometry(648, 26, 49, 21);
    for (QComboBox* box : {channel, channel2, erchannel})
        connect(box, &QComboBox::activated, this, guarded([this, box] { channelChange(box); }));

    contfire = new QCheckBox(QStringLiteral("Continuous Fire"), this);
    contfire->setObjectName(QStringLiteral("contfire"));
    contfire->setGeometry(584, 72, 97, 17);
    contfire->setChecked(true);
    contfire->setToolTip(QStringLiteral("send NRPN continuously as parameter is edited"));

    contupdate = new QCheckBox(QStringLiteral("Continuous Update"), this);
    contupdate->setObjectName(QStringLiteral("contupdate"));
    contupdate->setGeometry(584, 89, 120, 12);
    contupdate->setChecked(true);
    contupdate->setToolTip(QStringLiteral(
        "update the parameters to match the MIDI control changes coming from the instruments"));

    showhint1 = new QCheckBox(QStringLiteral("Show hint"), this);
    showhint1->setObjectName(QStringLiteral("showhint1"));
    showhint1->setGeometry(586, 136, 97, 17);
    showhint1->setChecked(true);
    connect(showhint1, &QCheckBox::clicked, this, guarded([this] { showhint1Click(); }));

    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(608, 128, 75, 25);
    Button1->setVisible(false);
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
}

void TForm1::buildGroups() {
    for (const auto& def : ParameterMap::groups()) {
        auto* group = new TParamGroup(def, this);
        group->setGeometry(def.x, def.y, def.width, def.height);
        group->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(group, &QWidget::customContextMenuRequested, this,
                [this, group](const QPoint& p) { showGroupMenu(group, group->mapToGlobal(p)); });
        group->OnMouseDown = [this](TParamGroup* g, TMouseButton b, TShiftState s, int x, int y) {
            ea1part1MouseDown(g, b, s, x, y);
        };
        for (const auto& f : def.fields) {
            auto* field = new TDragTweak(group);
            field->setObjectName(latin1(f.name));
            QStringList items;
            for (std::string_view text : ParameterMap::items(f.values))
                items.append(latin1(text));
            field->ItemsRef() = items; // filled in place: the start position decides the caption
            field->SetColor(Qt::black);
            field->setFont(fieldFont());
            field->SetFontColor(colourOf(f.colour));
            field->AllowLoop = false;
            field->PositionDefault = f.positionDefault;
            field->SetPosition(f.position);
            field->CtrlNo = 0;
            field->Tag = f.lsb;
            field->Tag1 = def.msb;
            field->Tag5 = f.tag5;
            field->AllowReset = true;
            field->IncrementValue = 1;
            field->setGeometry(f.x, f.y, f.width, ParameterMap::FieldHeight);
            // A right-click on a field sends on its release, then opens the group's menu.
            field->setContextMenuPolicy(Qt::PreventContextMenu);
            field->OnMouseMove = [this](TDragTweak* s, TShiftState shift, int x, int y) {
                DragTweak18MouseMove(s, shift, x, y);
            };
            field->OnMouseUp = [this, group](TDragTweak* s, TMouseButton b, TShiftState shift,
                                             int x, int y) {
                if (b == TMouseButton::mbRight && s->underMouse()) {
                    const QPoint at = QCursor::pos();
                    QTimer::singleShot(0, this, [this, group, at] { showGroupMenu(group, at); });
                }
                DragTweak35MouseUp(s, b, shift, x, y);
            };
            group->Fields.push_back(field);
            AllFields.push_back(field);
            makeLabel(group, latin1(f.label), f.labelX, f.labelY + 3);
        }
        Groups.push_back(group);
    }
}

void TForm1::buildLibraryBox() {
    libbox = new QGroupBox(QStringLiteral("Library"), this);
    libbox->setObjectName(QStringLiteral("libbox"));
    libbox->setGeometry(216, 430, 488, 88);

    ea1synth12 = new QComboBox(libbox);
    ea1synth12->setObjectName(QStringLiteral("ea1synth12"));
    ea1synth12->setEditable(true);
    ea1synth12->setInsertPolicy(QComboBox::NoInsert);
    ea1synth12->setGeometry(73, 13, 368, 19);
    ea1synth12->setFont(fieldFont());
    ea1synth12->setToolTip(QStringLiteral("patch name"));
    ea1synth12->setCompleter(nullptr);
    // A typed name selects no entry: recall needs a pick from the list.
    connect(ea1synth12->lineEdit(), &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
    connect(ea1synth12, &QComboBox::activated, this, [this] { nameTyped_ = false; });

    auto* save = makeLabel(libbox, QStringLiteral("save"), 5, 46);
    QPalette red = save->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    save->setPalette(red);
    makeLabel(libbox, QStringLiteral("load"), 6, 64);

    makeLine(libbox, QRect(32, 54, 449, 2), QColor(255, 0, 0));
    makeLine(libbox, QRect(32, 71, 449, 2), QColor(0, 128, 0));

    makeLabel(libbox, QStringLiteral("EA-1 synth 1-2"), 39, 33);
    makeLabel(libbox, QStringLiteral("ER-1 synth 1-4"), 137, 33);
    makeLabel(libbox, QStringLiteral("ER-1 ch,oh,cl,cr"), 234, 33);
    makeLabel(libbox, QStringLiteral("ER-1 audio in 1-2"), 326, 33);
    makeLabel(libbox, QStringLiteral("ER-1 setting"), 421, 33);

    QFont italic = font();
    italic.setItalic(true);
    for (const auto& def : LibraryButtons) {
        TParamGroup* group = Group(QLatin1String(def.group));
        auto* store = new QPushButton(QLatin1String(def.storeCaption), libbox);
        store->setObjectName(QLatin1String(def.store));
        store->setGeometry(def.x, 47, def.width, 15);
        store->setFont(italic);
        store->setFocusPolicy(Qt::TabFocus);
        connect(store, &QPushButton::clicked, this, guarded([this, group] { StoreClick(group); }));
        auto* recall = new QPushButton(QLatin1String(def.recallCaption), libbox);
        recall->setObjectName(QLatin1String(def.recall));
        recall->setGeometry(def.x, 65, def.width, 15);
        recall->setFocusPolicy(Qt::TabFocus);
        connect(recall, &QPushButton::clicked, this,
                guarded([this, group] { RecallClick(group); }));
    }
}

void TForm1::buildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Random1 = PopupMenu1->addAction(QStringLiteral("Random"));
    Random1->setObjectName(QStringLiteral("Random1"));
    Sendback1 = PopupMenu1->addAction(QStringLiteral("Sendback"));
    Sendback1->setObjectName(QStringLiteral("Sendback1"));
    Reset1 = PopupMenu1->addAction(QStringLiteral("Reset"));
    Reset1->setObjectName(QStringLiteral("Reset1"));
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
    connect(Random1, &QAction::triggered, this, guarded([this] { Random1Click(); }));
    connect(Sendback1, &QAction::triggered, this, guarded([this] { Sendback1Click(); }));
    connect(Reset1, &QAction::triggered, this, guarded([this] { Reset1Click(); }));
}

void TForm1::setTabOrder() {
    QWidget* order[] = {channel,  channel2,   erchannel, inbox,      outbox,
                        contfire, contupdate, Button1,   ea1synth12, showhint1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::showGroupMenu(TParamGroup* group, const QPoint& globalPos) {
    Q_UNUSED(group);
    PopupMenu1->popup(globalPos);
}

// ---------------------------------------------------------------- start-up and shutdown

void TForm1::FormCreate() {
    settingsStore = std::make_unique<QSettings>(QLatin1String(SettingsOrganisation),
                                                QLatin1String(SettingsApplication));
    settingsStore->beginGroup(QLatin1String(SettingsGroup));
    libraryFile = std::make_unique<IniFile>(LibraryPath());

    auto readInt = [this](const char* key, std::int32_t fallback) {
        const QString name = QLatin1String(key);
        return ReadSettingInt(settingsStore->value(name).toString(), fallback,
                              settingsStore->contains(name));
    };
    // A refused device selection shows the error box; the rest of start-up still runs.
    auto step = [](const auto& action) {
        try {
            action();
        } catch (const std::exception& e) {
            TApplication::ShowException(QString::fromUtf8(e.what()));
        }
    };

    step([&] {
        QStringList names;
        engine.ListOutputDevices(names);
        outbox->addItems(names);
    });
    step([&] {
        QStringList names;
        engine.ListInputDevices(names);
        inbox->addItems(names);
    });
    selectSilently(outbox, -1);
    selectSilently(inbox, -1);

    if (const std::int32_t out = readInt(KeyOut, DeviceNotSet); out != DeviceNotSet) {
        step([&] {
            MidiOutput1->SetDeviceID(out);
            selectSilently(outbox, out);
            MidiOutput1->Open();
        });
    }
    if (const std::int32_t in = readInt(KeyIn, DeviceNotSet); in != DeviceNotSet) {
        step([&] {
            MidiInput1->SetDeviceID(in);
            selectSilently(inbox, static_cast<std::uint16_t>(in));
            MidiInput1->Open();
        });
    }
    selectSilently(channel, readInt(KeyEa1Ch, 0));
    selectSilently(channel2, readInt(KeyEa1Ch2, 1));
    selectSilently(erchannel, readInt(KeyEr1Ch, 9));

    BuildControlTable();
    step([&] { LoadPatchNames(); });
    MidiInput1->Start();
    currentGroup = Groups.front();
    showhint1->setChecked(readInt(KeyHint, 1) != 0);
    showHints_ = showhint1->isChecked();
}

void TForm1::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    // Notes still held would sound on after the ports close.
    try {
        engine.ReleaseAllHeld();
    } catch (const std::exception&) {
        // No port to send on: nothing is sounding through us.
    }
    MidiInput1->Stop();
    MidiInput1->Close();
    MidiOutput1->Close();

    settingsStore->setValue(QLatin1String(KeyEa1Ch), QString::number(channel->currentIndex()));
    settingsStore->setValue(QLatin1String(KeyEa1Ch2), QString::number(channel2->currentIndex()));
    settingsStore->setValue(QLatin1String(KeyEr1Ch), QString::number(erchannel->currentIndex()));
    // A port on a machine without devices of its kind holds no real device number; writing
    // it would make every later start report "Invalid device ID", so the stored choice stays.
    if (MidiInput1->NumDevs() > 0)
        settingsStore->setValue(QLatin1String(KeyIn), QString::number(MidiInput1->DeviceID()));
    if (MidiOutput1->NumDevs() > 0 || MidiOutput1->DeviceID() == -1)
        settingsStore->setValue(QLatin1String(KeyOut), QString::number(MidiOutput1->DeviceID()));
    settingsStore->setValue(QLatin1String(KeyHint),
                            showhint1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    settingsStore->endGroup();
    settingsStore->sync();
    settingsStore.reset();
    libraryFile.reset();
}

QString TForm1::LibraryPath() const {
    QString folder = libraryFolder_;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QDir::toNativeSeparators(folder + QLatin1String(LibraryFileName));
}

void TForm1::FormKeyDown(std::uint16_t& key, TShiftState shift) {
    engine.HandleKeyDown(key, shift);
}

void TForm1::FormKeyUp(std::uint16_t& key, TShiftState shift) {
    engine.HandleKeyUp(key, shift);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip && !showHints_)
        return true;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    // Qt passes an ignored key on to the parents; preview it only at its first receiver.
    QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    if (widget != first)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    std::uint16_t key = VirtualKeyOf(keyEvent);
    // Return in the name box would pick the entry that matches the typed text; a typed name
    // must select nothing, so recall always needs a pick from the list.
    const bool nameBoxReturn =
        widget == ea1synth12->lineEdit() &&
        (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter);
    if (key == 0)
        return nameBoxReturn;
    const TShiftState shift = ShiftStateOf(keyEvent->modifiers(), Qt::NoButton);
    if (type == QEvent::KeyPress) {
        HandlerErrors::Guard([&] { FormKeyDown(key, shift); });
    } else if (!keyEvent->isAutoRepeat()) {
        // X11 turns a held key's repeat into release/press pairs: only the real release counts.
        HandlerErrors::Guard([&] { FormKeyUp(key, shift); });
    }
    return nameBoxReturn;
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A key released while another window is active never reaches us: stop its notes now.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !destroyed_)
        HandlerErrors::Guard([this] { engine.ReleaseAllHeld(); });
}

// ---------------------------------------------------------------- device and channel boxes

void TForm1::outboxChange() {
    MidiOutput1->Close();
    MidiOutput1->SetDeviceID(outbox->currentIndex());
    MidiOutput1->Open();
}

void TForm1::inboxChange() {
    MidiInput1->Close();
    MidiInput1->SetDeviceID(inbox->currentIndex());
    MidiInput1->Open();
    MidiInput1->Start();
}

void TForm1::channelChange(QComboBox* sender) {
    engine.Channel = sender->currentIndex();
}

void TForm1::erchannelEnter(QComboBox* sender) {
    engine.Channel = sender->currentIndex();
}

void TForm1::showhint1Click() {
    showHints_ = showhint1->isChecked();
}

void TForm1::Button1Click() {
    QStringList names;
    TParamGroup* group = Group(QStringLiteral("ea1part1"));
    const auto labels = group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < labels.size(); ++i)
        names.append(QLatin1String("TLabel"));
    for (std::size_t i = 0; i < group->Fields.size(); ++i)
        names.append(QLatin1String("TDragTweak"));
    engine.AskUser(names.join(QLatin1Char('\n')), 0);
}

// ---------------------------------------------------------------- parameter map, transmission

TParamGroup* TForm1::Group(const QString& name) const {
    for (TParamGroup* group : Groups)
        if (group->objectName() == name)
            return group;
    return nullptr;
}

TDragTweak* TForm1::Field(const QString& name) const {
    for (TDragTweak* field : AllFields)
        if (field->objectName() == name)
            return field;
    return nullptr;
}

QPushButton* TForm1::LibraryButton(const QString& name) const {
    return libbox->findChild<QPushButton*>(name);
}

void TForm1::BuildControlTable() {
    for (TDragTweak* field : AllFields) {
        if ((field->Tag1 == 2 || field->Tag1 == 3) && field->Tag >= 0 && field->Tag <= 127)
            tweakByNrpn_[field->Tag1 - 2][field->Tag] = field;
    }
}

TDragTweak* TForm1::Lookup(int msb, int lsb) const {
    if (msb < 2 || msb > 3 || lsb < 0 || lsb > 127)
        return nullptr;
    return tweakByNrpn_[msb - 2][lsb];
}

void TForm1::SendParameter(TDragTweak* field) {
    QComboBox* box = erchannel;
    if (field->Tag1 != 2) {
        const auto* group = qobject_cast<const TParamGroup*>(field->parentWidget());
        const bool part1 = group && group->Def().channelBox == ParameterMap::ChannelBox::Ea1Part1;
        box = part1 ? channel : channel2;
    }
    const int count = static_cast<int>(field->Items().size());
    const auto messages = Nrpn::Encode(box->currentIndex(), field->Tag1, field->Tag,
                                       Nrpn::WireValue(field->Position(), count));
    for (const auto& m : messages)
        engine.SendShort(m.status, m.data1, m.data2);
}

void TForm1::DragTweak35MouseUp(TDragTweak* sender, TMouseButton, TShiftState, int, int) {
    SendParameter(sender);
}

void TForm1::DragTweak18MouseMove(TDragTweak* sender, TShiftState shift, int, int) {
    if (DragStep::Qualifies(shift) && contfire->isChecked())
        SendParameter(sender);
}

// ---------------------------------------------------------------- reception

void TForm1::MidiInput1MidiInput(TMidiInput* sender) {
    inLED->SetBrushColor(inLED->BrushColor() == LedLit ? Maroon : LedLit);
    const bool follow = contupdate->isChecked();
    // One pass takes the events that wait now. Under a flood the driver refills the queue as
    // fast as it drains, and an open-ended loop would never give the window back; what
    // arrives meanwhile has posted the next notice.
    for (int waiting = sender->MessageCount(); waiting > 0; --waiting) {
        const auto event = sender->GetMidiEvent();
        if (!event)
            break;
        const auto change = decoder_.Feed(event->MidiMessage, event->Data1, event->Data2, follow);
        if (!change)
            continue;
        if (TDragTweak* field = Lookup(change->msb, change->lsb))
            field->SetPosition(change->value);
    }
}

void TForm1::Timer1Timer() {
    inLED->SetBrushColor(Maroon);
}

// ---------------------------------------------------------------- group focus and commands

QComboBox* TForm1::channelBoxOf(const TParamGroup* group) const {
    switch (group->Def().channelBox) {
    case ParameterMap::ChannelBox::Ea1Part1:
        return channel;
    case ParameterMap::ChannelBox::Ea1Part2:
        return channel2;
    case ParameterMap::ChannelBox::Er1:
        break;
    }
    return erchannel;
}

TParamGroup* TForm1::groupOf(QWidget* widget) const {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* group = qobject_cast<TParamGroup*>(w))
            return group;
    return nullptr;
}

void TForm1::onFocusChanged(QWidget*, QWidget* now) {
    // Activation changes report no focus widget; they neither leave nor enter a group.
    if (!now || now->window() != this)
        return;
    QWidget* previous = lastFocus_;
    lastFocus_ = now;
    if (now == channel || now == channel2 || now == erchannel)
        erchannelEnter(static_cast<QComboBox*>(now));
    TParamGroup* group = groupOf(now);
    if (!group || group == groupOf(previous))
        return;
    switch (group->Def().channelBox) {
    case ParameterMap::ChannelBox::Ea1Part1:
        ea1part1Enter(group);
        break;
    case ParameterMap::ChannelBox::Ea1Part2:
        ea1part2Enter(group);
        break;
    case ParameterMap::ChannelBox::Er1:
        er1synth1Enter(group);
        break;
    }
}

void TForm1::ea1part1Enter(TParamGroup* sender) {
    engine.Channel = channel->currentIndex();
    currentGroup = sender;
}

void TForm1::ea1part2Enter(TParamGroup* sender) {
    engine.Channel = channel2->currentIndex();
    currentGroup = sender;
}

void TForm1::er1synth1Enter(TParamGroup* sender) {
    engine.Channel = erchannel->currentIndex();
    currentGroup = sender;
}

void TForm1::ea1part1MouseDown(TParamGroup* sender, TMouseButton, TShiftState, int, int) {
    currentGroup = sender;
    engine.Channel = channelBoxOf(sender)->currentIndex();
}

void TForm1::PopupMenu1Popup() {
    const QString caption = currentGroup->title();
    Random1->setText(QStringLiteral("Random ") + caption);
    Sendback1->setText(QStringLiteral("Send ") + caption);
    Reset1->setText(QStringLiteral("Reset ") + caption);
}

void TForm1::sendFieldFromCode(TDragTweak* field) {
    if (field->OnMouseUp)
        field->OnMouseUp(field, TMouseButton::mbLeft, ssLeft, 0, 0);
}

void TForm1::Random1Click() {
    SharedRandom::reseedFromClock();
    for (TDragTweak* field : currentGroup->Fields) {
        if (field->Tag5 == 1)
            continue;
        const int count = static_cast<int>(field->Items().size());
        field->SetPosition(SharedRandom::below(count - 1));
        sendFieldFromCode(field);
    }
}

void TForm1::Sendback1Click() {
    for (TDragTweak* field : currentGroup->Fields)
        sendFieldFromCode(field);
}

void TForm1::Reset1Click() {
    for (TDragTweak* field : currentGroup->Fields) {
        field->SetPosition(field->PositionDefault);
        sendFieldFromCode(field);
    }
}

// ---------------------------------------------------------------- patch library

void TForm1::LoadPatchNames() {
    if (!QFileInfo::exists(LibraryPath()))
        return;
    const QSignalBlocker blocker(ea1synth12);
    ea1synth12->clear();
    QStringList names = libraryFile->ReadSection(QLatin1String(PatchSection));
    std::stable_sort(names.begin(), names.end(), precedesIgnoringCase);
    ea1synth12->addItems(names);
    ea1synth12->setCurrentIndex(-1);
    ea1synth12->setEditText(QString());
}

void TForm1::StorePatch(QComboBox* nameBox, TParamGroup* group) {
    const QString name = nameBox->currentText();
    if (const QString problem = PatchNameProblem(name); !problem.isEmpty())
        throw EMorvishError(problem.toStdString());

    const int existing = nameBox->findText(name, Qt::MatchFixedString);
    if (existing < 0) {
        // The new name takes its sorted place; the typed text and the selection stay as they are.
        const QSignalBlocker blocker(nameBox);
        const int selected = nameTyped_ ? -1 : nameBox->currentIndex();
        int at = 0;
        while (at < nameBox->count() && !precedesIgnoringCase(name, nameBox->itemText(at)))
            ++at;
        nameBox->insertItem(at, name);
        nameBox->setCurrentIndex(selected >= at ? selected + 1 : selected);
        nameBox->setEditText(name);
    } else if (!engine.AskUser(name + QLatin1String(OverwriteQuestion), 1)) {
        return;
    }

    std::vector<int> positions;
    for (TDragTweak* field : group->Fields)
        positions.push_back(field->Position());
    libraryFile->WriteString(QLatin1String(PatchSection), name, BuildPatchString(positions));
}

void TForm1::RecallPatch(const QString& name, TParamGroup* group) {
    if (name.isEmpty())
        return; // no entry picked: nothing is found
    const QString value = libraryFile->ReadString(QLatin1String(PatchSection), name, QString());
    int k = 0;
    for (TDragTweak* field : group->Fields) {
        const std::optional<int> number = PatchPair(value, k);
        if (!number)
            continue; // the value has ended: later fields keep their values and are not sent
        field->SetPosition(*number);
        ++k;
        sendFieldFromCode(field);
    }
}

void TForm1::StoreClick(TParamGroup* group) {
    if (ea1synth12->currentText().isEmpty())
        return;
    StorePatch(ea1synth12, group);
}

void TForm1::RecallClick(TParamGroup* group) {
    if (ea1synth12->currentText().isEmpty())
        return;
    const int selected = nameTyped_ ? -1 : ea1synth12->currentIndex();
    const QString name = selected >= 0 ? ea1synth12->itemText(selected) : QString();
    RecallPatch(name, group);
}
