// Building the main window: its controls, laid out from the parameter map and the window's
// layout, and the wiring of each control to its handler in Unit1.cpp.
#include "Unit1.h"

#include "controls/BoxPrompts.h"
#include "controls/DeviceBoxes.h"
#include "controls/EditHistory.h"
#include "controls/EditorPanel.h"
#include "controls/KeyRouter.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "controls/WindowZoom.h"
#include "core/HandlerErrors.h"
#include "core/IniFile.h"
#include "core/LibraryLocation.h"
#include "core/StoredSettings.h"
#include "midi/PacedOutput.h"
#include "midi/TMidiInput.h"
#include "midi/TMidiOutput.h"
#include "session/MonitorTap.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Builds the window from tables: each group and field in ParameterMap becomes a widget, and each
// row of LibraryButtons a store and recall pair. A field's place in AllFields is also its index in
// the model, so creation order matters. The constructor builds the controls first, then the MIDI
// objects, then restores the saved state, because each stage uses pointers set by the one before.
// If no MIDI system is passed in, one is chosen on another thread while the controls are being
// built. Handlers that may throw are mostly wrapped, so that errors end at the prompts instead of
// in Qt's event loop.
constexpr int LedIntervalMs = 135;

} // namespace

TForm1::TForm1(std::unique_ptr<IMidiSystem> midi, const QString& libraryFolder, Prompts* prompts,
               QWidget* parent)
    : QWidget(parent), ownPrompts_(prompts ? nullptr : std::make_unique<BoxPrompts>()),
      prompts_(prompts ? prompts : ownPrompts_.get()), midi_(std::move(midi)),
      midiProbe_(
          midi_ ? std::future<MidiSystemChoice>()
                : std::async(
                      std::launch::deferred, &ChooseMidiSystem,
                      StoredSettings().ReadString(StoredSettings::KeyMidiSystem).toStdString())),
      libraryFolder_(libraryFolder.isEmpty() ? LibraryLocation::Folder(TMIDIappUtil::GetAppFolder())
                                             : libraryFolder) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QLatin1String(Caption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(EditorPanel::WindowFont());

    bindPanel();
    buildMenu();
    buildMenuBar();

    Timer1 = new QTimer(this);
    Timer1->setInterval(LedIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    engine.Channel = session_.PlayerChannel();
    engine.Octave = 3;
    engine.Velocity = 100;
    engine.VelRnd = 10;
    engine.Playmode = pmNote;

    // Key preview: the window sees every key before the focused control does.
    keys_ = new KeyRouter(
        this, ea1synth12,
        [this](std::uint16_t& key, TShiftState shift) {
            HandlerErrors::Guard(*prompts_, [&] { FormKeyDown(key, shift); });
        },
        [this](std::uint16_t& key, TShiftState shift) {
            HandlerErrors::Guard(*prompts_, [&] { FormKeyUp(key, shift); });
        });
    qApp->installEventFilter(this); // the hints' switch
    connect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);

    FormCreate();
    restoreKeyboardSettings();
    // The MIDI system is opened and the devices connected once the window has been drawn, so
    // that neither a JACK client's opening nor a failed one holds up the first paint. A window
    // not shown (or never drawn) opens them at the next turn of the event loop.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            OpenDevices();
    });
    QTimer::singleShot(OpenDevicesLatestMs, this, [this] { OpenDevices(); });
    restoreZoom();
    contupdate->setFocus();
    // Centred on the screen when first shown, with a standard frame 8 pixels wider and 27
    // higher than the window's inside; a zoomed window larger than the screen keeps its top
    // left corner on it.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QPoint centred = available.center() - QPoint((width() + 8) / 2, (height() + 27) / 2);
        move(std::max(centred.x(), available.left()), std::max(centred.y(), available.top()));
    }
}

void TForm1::openMidi() {
    if (!midi_) {
        MidiSystemChoice chosen = midiProbe_.get();
        midi_ = std::move(chosen.system);
        midiWarning_ = QString::fromStdString(chosen.warning);
        midiToKeep_ = QString::fromStdString(chosen.toKeep);
    }
    MidiSystemAction->setText(
        QStringLiteral("MIDI system: %1").arg(QString::fromStdString(midi_->name())));
    MidiOutput1 = std::make_unique<TMidiOutput>(midi_->makeOutput());
    MidiInput1 = new TMidiInput(midi_->makeInput(), this);
    MidiInput1->Capacity = 2048;
    MidiInput1->SysexBufferSize = 4096;
    MidiInput1->OnMidiInput = [this](TMidiInput* sender) {
        HandlerErrors::Guard(*prompts_, [&] { MidiInput1MidiInput(sender); });
    };
    MidiInput1->OnOverflow = [this](TMidiInput* sender) { MidiInput1Overflow(sender); };

    MidiPacer = new PacedOutput(*MidiOutput1, this);
    MidiPacer->OnError = [this](const std::exception& e) { prompts_->Error(e); };
    MidiPacer->SetLimited(DinLimitAction->isChecked());
    engine.Paced = MidiPacer;
    engine.OUTPUT = MidiOutput1.get();
    engine.INPUT = MidiInput1;
}

TForm1::~TForm1() {
    // The application outlives the window, so its filter and focus signal are cut before
    // FormDestroy begins: focus changes during the teardown then no longer reach the handlers.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    FormDestroy();
    // The children die after this part of the window; what they signal on the way out must
    // not reach the window's handlers.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TForm1::bindPanel() {
    // The panel holds every control but the menu bar, at its place.
    panel_ = new EditorPanel(model_, session_.PartChannels(), session_.Sender(), this);
    LayoutArea = panel_;
    Groups = panel_->Groups;
    AllFields = panel_->AllFields;
    outbox = panel_->outbox;
    inbox = panel_->inbox;
    channel = panel_->channel;
    channel2 = panel_->channel2;
    erchannel = panel_->erchannel;
    contfire = panel_->contfire;
    contupdate = panel_->contupdate;
    showhint1 = panel_->showhint1;
    inLED = panel_->inLED;
    libbox = panel_->libbox;
    ea1synth12 = panel_->ea1synth12;

    // The field's handlers report their own errors, before they reach the toolkit. With Learn
    // on, a press arms the field, the one focused already too.
    panel_->Route({
        .pressed =
            [this](TDragTweak* s) {
                lastField_ = s;
                armFocused();
                showArmed();
            },
        .moved =
            [this](TDragTweak* s, TShiftState shift, int x, int y) {
                HandlerErrors::Guard(*prompts_, [&] { DragTweak18MouseMove(s, shift, x, y); });
            },
        .released =
            [this](TDragTweak* s, TMouseButton b, TShiftState shift, int x, int y) {
                HandlerErrors::Guard(*prompts_, [&] { DragTweak35MouseUp(s, b, shift, x, y); });
            },
        .stepped =
            [this](TDragTweak* s) { HandlerErrors::Guard(*prompts_, [&] { SendParameter(s); }); },
        .groupPressed = [this](TParamGroup* g, TMouseButton b, TShiftState s, int x,
                               int y) { ea1part1MouseDown(g, b, s, x, y); },
    });
    connect(panel_, &EditorPanel::groupMenuRequested, this, &TForm1::showGroupMenu);
    connect(panel_, &EditorPanel::storeClicked, this, [this](TParamGroup* group) {
        HandlerErrors::Guard(*prompts_, [&] { StoreClick(group); });
    });
    connect(panel_, &EditorPanel::recallClicked, this, [this](TParamGroup* group) {
        HandlerErrors::Guard(*prompts_, [&] { RecallClick(group); });
    });
    connect(panel_, &EditorPanel::channelPicked, this, [this](QComboBox* box) {
        HandlerErrors::Guard(*prompts_, [&] { channelChange(box); });
    });
    connect(outbox, &QComboBox::activated, this, guarded([this] { outboxChange(); }));
    connect(inbox, &QComboBox::activated, this, guarded([this] { inboxChange(); }));
    connect(showhint1, &QCheckBox::clicked, this, guarded([this] { showhint1Click(); }));
    // The keyboard player plays on the session's channel.
    connect(&session_, &EditSession::playerChannelChanged, this,
            [this](int index) { engine.Channel = index; });

    // The switch is the reception's; the monitor, while shown, sees what reception takes.
    reception_.SetFollow(contupdate->isChecked());
    connect(contupdate, &QCheckBox::toggled, this, [this](bool on) { reception_.SetFollow(on); });
    reception_.SetTap([this](const TMyMidiEvent& event) {
        if (inputTap_)
            MonitorTap::Received(event, inputTap_);
    });

    // A button that is never shown, kept for its click handler. As a window of its own (owned
    // by this one) it stays out of the window's focus chain and out of what a screen reader
    // lists of the window.
    Button1 = new QPushButton(QStringLiteral("Button1"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setWindowFlag(Qt::Window);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setGeometry(608, 128, 75, 25);
    Button1->setVisible(false);
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
}

void TForm1::buildMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setAccessibleName(QStringLiteral("Group commands"));
    Random1 = PopupMenu1->addAction(QStringLiteral("Random"));
    Random1->setObjectName(QStringLiteral("Random1"));
    Sendback1 = PopupMenu1->addAction(QStringLiteral("Sendback"));
    Sendback1->setObjectName(QStringLiteral("Sendback1"));
    Reset1 = PopupMenu1->addAction(QStringLiteral("Reset"));
    Reset1->setObjectName(QStringLiteral("Reset1"));
    // aboutToShow fires before the menu appears, which lets PopupMenu1Popup run first each time it
    // opens.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
    connect(Random1, &QAction::triggered, this, guarded([this] { Random1Click(); }));
    connect(Sendback1, &QAction::triggered, this, guarded([this] { Sendback1Click(); }));
    connect(Reset1, &QAction::triggered, this, guarded([this] { Reset1Click(); }));
    // Appends its separator and items at the end, so it has to follow the three commands above.
    buildSoundDesignItems();
}

// One menu serves all groups and is not told which was clicked: the sound-design items act on
// currentGroup when they are chosen. popup returns at once, without waiting for a choice.
void TForm1::showGroupMenu(const QPoint& globalPos) {
    PopupMenu1->popup(globalPos);
}

TParamGroup* TForm1::Group(const QString& name) const {
    return panel_->Group(name);
}

TDragTweak* TForm1::Field(const QString& name) const {
    return panel_->Field(name);
}

QPushButton* TForm1::LibraryButton(const QString& name) const {
    return panel_->LibraryButton(name);
}
