#pragma once

#include "controls/ControllerInputWindow.h"
#include "core/CompareAB.h"
#include "core/HandlerErrors.h"
#include "core/LibraryLocation.h"
#include "core/LibraryQuestions.h"
#include "core/Mutation.h"
#include "core/Nrpn.h"
#include "core/ParameterMap.h"
#include "core/ParameterModel.h"
#include "core/PatchListModel.h"
#include "core/ProgramName.h"
#include "core/Prompts.h"
#include "core/SetupFile.h"
#include "core/ShiftState.h"
#include "core/Sound.h"
#include "midi/MidiBackend.h"
#include "midi/TMIDIappUtil.h"
#include "session/Comparison.h"
#include "session/ControllerSession.h"
#include "session/EditSession.h"
#include "session/LibraryCommands.h"
#include "session/MidiPorts.h"
#include "session/NoteCommands.h"
#include "session/PluginBinding.h"
#include "session/Reception.h"
#include "session/SetupCommands.h"
#include "session/SetupState.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <future>
#include <memory>
#include <vector>

class QAction;
class ReaderNotice;
class QCloseEvent;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;
class DeviceBoxes;
class Devices;
class EditorPanel;
class ExploreWindow;
class IniFile;
class KeyRouter;
class MidiMonitor;
class MorphWindow;
class PacedOutput;
class KeyboardReach;
class WindowZoom;
class LibraryWatcher;
class LibraryWindow;
class StoredSettings;
class TDragTweak;
class TEditHistory;
class TMidiInput;
class TMidiOutput;
class TParamGroup;
class TShape;
class ControllerTiesWindow;

// The main window. It builds its controls from the parameter map, wires them together and
// holds the event handlers; the logic lives in the classes it calls.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* Caption = ProgramName;
    static constexpr const char* LibraryFileName = LibraryLocation::FileName;

    // `midi` defaults to the machine's MIDI system; `libraryFolder` to the folder that
    // LibraryLocation chooses for the program's folder; `prompts` (the error box and the
    // questions) to real boxes.
    explicit TForm1(std::unique_ptr<IMidiSystem> midi = nullptr, const QString& libraryFolder = {},
                    Prompts* prompts = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    // The window as a plugin's editor (Unit1Plugin.cpp): the session bound to the plugin's
    // parameters, its messages going out through `send`. The MIDI system is then never opened:
    // the plugin sends to the instruments, and the device boxes say that the DAW routes the
    // MIDI. Called once, before the window is shown.
    PluginBinding& BindToPlugin(PluginBinding::Send send);
    PluginBinding* Plugin() const { return plugin_.get(); }
    // The window sits inside the host's window: the zoom neither moves it nor takes the
    // host's window for its frame.
    void SitInsideHost();

    // Start-up and shutdown.
    void FormCreate();
    // Opens the MIDI system and connects the devices; start-up calls it once the window has
    // been drawn. Nothing is sent or received before.
    void OpenDevices();
    bool DevicesOpen() const { return devicesOpen_; }
    // Runs `then` once the devices are open (at once when they are).
    void WhenDevicesOpen(std::function<void()> then);
    void FormDestroy();
    void FormKeyDown(std::uint16_t& key, TShiftState shift);
    void FormKeyUp(std::uint16_t& key, TShiftState shift);

    // Device and channel boxes.
    ::Devices& Devices() { return *deviceState_; }
    void outboxChange();
    void inboxChange();
    void channelChange(QComboBox* sender);
    void erchannelEnter(QComboBox* sender);
    void showhint1Click();
    void Button1Click();

    // Parameter map and transmission. The values are the model's; the fields show them.
    ParameterModel& Model() { return model_; }
    TDragTweak* Lookup(int msb, int lsb) const;
    void SendParameter(TDragTweak* field);
    void SendParameter(int field);
    void DragTweak35MouseUp(TDragTweak* sender, TMouseButton button, TShiftState shift, int x,
                            int y);
    void DragTweak18MouseMove(TDragTweak* sender, TShiftState shift, int x, int y);

    // Reception.
    void MidiInput1MidiInput(TMidiInput* sender);
    // Messages were lost on the way in: said once per burst of losses.
    void MidiInput1Overflow(TMidiInput* sender);
    void Timer1Timer();

    // Group focus and group commands.
    void ea1part1Enter(TParamGroup* sender);
    void ea1part2Enter(TParamGroup* sender);
    void er1synth1Enter(TParamGroup* sender);
    void ea1part1MouseDown(TParamGroup* sender, TMouseButton button, TShiftState shift, int x,
                           int y);
    void PopupMenu1Popup();
    void Random1Click();
    void Sendback1Click();
    void Reset1Click();

    // Sound design below the group commands (Unit1Explore.cpp). Mutate moves every field of
    // the current group (or of every group) a few entries; the amount chosen last is kept for
    // the next start and repeated by MutateAgain1. Explore opens the window of variants.
    void MutateClick(Mutation::Amount amount);
    void MutateAllClick(Mutation::Amount amount);
    void ExploreClick();
    Mutation::Amount MutateAmount() const { return session_.MutateAmount(); }
    // A short note on the group's channel: the note the Z key plays, at the keyboard's velocity.
    void PlayTestNote(TParamGroup* group);
    static constexpr int TestNoteMs = NoteCommands::TestNoteMs;
    QAction* MutateAgain1 = nullptr;     // "Mutate <caption> (Some)"
    QMenu* MutateBy1 = nullptr;          // "Mutate by" ▸ the amounts
    std::vector<QAction*> MutateActions; // in that submenu, by amount
    QAction* Explore1 = nullptr;         // "Explore <caption>…"
    QMenu* MutateAllMenu = nullptr;      // MIDI ▸ Mutate all groups ▸ the amounts
    std::vector<QAction*> MutateAllActions;
    QPointer<ExploreWindow> Explorer; // while Explore is open

    // Patch library. The names come from the file through the watcher into one model, shared
    // by the name box and the library window. A library up to LibraryReadAtOnce bytes is
    // read during start-up; a larger one is sorted on another thread once the window shows,
    // and read at once when something needs it sooner. LoadPatchNames reads the file again.
    static constexpr qsizetype LibraryReadAtOnce = 256 * 1024;
    void LoadPatchNames();
    PatchListModel& Patches() const { return *patches_; }
    // Whether the patch was written (a No to the overwrite question writes nothing).
    bool StorePatch(QComboBox* nameBox, TParamGroup* group);
    // Whether the file held a value under the name.
    bool RecallPatch(const QString& name, TParamGroup* group);
    void StoreClick(TParamGroup* group);
    void RecallClick(TParamGroup* group);
    QString LibraryPath() const;

    // The library window and the library's status line (Unit1Library.cpp). The window recalls
    // through RecallNamed, as the recall buttons do: one undo step.
    void ManageLibraryClick();
    void RecallNamed(const QString& name, TParamGroup* group);
    // The library window's own questions go to `questions` (real boxes when null).
    void UseLibraryQuestions(LibraryQuestions* questions);
    LibraryWatcher* Watcher() const { return libraryWatcher_; }
    QAction* ManageLibraryAction = nullptr;
    LibraryWindow* LibraryManager = nullptr;
    QLabel* LibraryStatus = nullptr;

    // The menu bar and its commands, and the undo history (Unit1Menus.cpp).
    void UndoClick();
    void RedoClick();
    void SendAllGroupsClick();
    void AllNotesOffClick();
    // MIDI ▸ Limit to DIN speed, and MIDI ▸ Monitor… (MidiMonitor).
    void DinLimitClick(bool limited);
    void MonitorClick();
    void PlayModeClick(TPlayMode mode);
    void OctaveClick(bool up);
    void TransposeClick(bool up);
    void VelocityClick(int velocity);
    void KeyboardMapClick();
    void AboutClick();
    TEditHistory& History() const { return *history_; }

    // Sound design (Unit1Sound.cpp). Edit ▸ Hold as A keeps the sound now as A; Edit ▸ Switch
    // A/B shows and sends the other sound (only the fields that differ), one undo step. The
    // title says which sound is heard. SwitchABClick is the one entry point for every way of
    // switching (the menu, its shortcut, a controller).
    void HoldAClick();
    void SwitchABClick();
    const CompareAB& Compare() const { return compare_.State(); }
    // MIDI ▸ Morph...: the morph window, on the current group.
    void MorphClick();
    QAction* HoldAAction = nullptr;
    QAction* SwitchABAction = nullptr;
    QAction* MorphAction = nullptr;
    MorphWindow* Morpher = nullptr;
    // The hardware controller (Unit1Controller.cpp): MIDI ▸ Controller... picks its input,
    // MIDI ▸ Learn ties its controls to fields and commands, MIDI ▸ Controller ties... lists
    // the ties. Its messages move the fields as the user's edits and never reach the
    // decoder of the instruments' values.
    void ControllerClick();
    void LearnClick(bool on);
    void ControllerTiesClick();
    void ControllerInputMidiInput(TMidiInput* sender);
    // While Learn is on: arms `target` in place of running its command, and true.
    bool ArmInsteadOfRunning(const ControllerTies::Target& target);
    // A tiable command's menu item: arms it while Learn is on, runs it otherwise.
    void RunOrArm(const ControllerTies::Target& target);
    ControllerPlay::Player& Controller() { return controller_.Player(); }
    // "EA-1 Part 1 cutoff", "Reset EA-1 Part 1", "Switch A/B": what a tie moves or runs.
    QString TargetText(const ControllerTies::Target& target) const;
    QAction* ControllerAction = nullptr;
    QAction* LearnAction = nullptr;
    QAction* ControllerTiesAction = nullptr;
    ControllerInputWindow* ControllerWindow = nullptr;
    QComboBox* controllerbox = nullptr;
    ControllerTiesWindow* TiesWindow = nullptr;
    // Made when a device is first chosen for it; null until then.
    TMidiInput* ControllerInput1 = nullptr;

    // View: the zoom of the whole window, in percent, kept for the next start
    // (Unit1View.cpp).
    int ZoomPercent() const;
    // A zoom larger than the screen allows is taken at the largest step that fits.
    void SetZoom(int percent);
    // The largest step at which the window fits the available area of its screen.
    int LargestZoom() const;

    // Setups: the values of all fields kept in a file (Unit1Setups.cpp). New, Open and the
    // recent setups first ask about unsaved changes of the setup in use; Save and Save As
    // return whether the file was written.
    void NewClick();
    void OpenClick();
    void OpenSetup(const QString& fileName);
    void OpenRecentClick(const QString& fileName);
    bool SaveClick();
    bool SaveAsClick();
    // Opens the setup named on the command line, showing the error box when it cannot.
    void OpenSetupAtStart(const QString& fileName);
    // The setup file in use; empty while there is none.
    QString SetupPath() const { return setup_.Path(); }
    // Whether a setup file is in use and the values differ from it.
    bool SetupModified() const { return setup_.Modified(); }
    QStringList RecentSetups() const { return setups_.Recent(); }

    // Components, named as the window's layout names them.
    QComboBox* outbox = nullptr;
    QComboBox* inbox = nullptr;
    QComboBox* channel = nullptr;
    QComboBox* channel2 = nullptr;
    QComboBox* erchannel = nullptr;
    QCheckBox* contfire = nullptr;
    QCheckBox* contupdate = nullptr;
    QCheckBox* showhint1 = nullptr;
    QPushButton* Button1 = nullptr;
    TShape* inLED = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Random1 = nullptr;
    QAction* Sendback1 = nullptr;
    QAction* Reset1 = nullptr;
    QGroupBox* libbox = nullptr;
    QComboBox* ea1synth12 = nullptr;
    // The menu bar, and under it the editing panel, which holds every other control at its
    // place.
    QMenuBar* MainMenu = nullptr;
    QWidget* LayoutArea = nullptr;
    QAction* NewAction = nullptr;
    QAction* OpenAction = nullptr;
    QMenu* RecentMenu = nullptr;
    QAction* SaveAction = nullptr;
    QAction* SaveAsAction = nullptr;
    QAction* QuitAction = nullptr;
    QAction* UndoAction = nullptr;
    QAction* RedoAction = nullptr;
    QAction* ZoomInAction = nullptr;
    QAction* ZoomOutAction = nullptr;
    QAction* ActualSizeAction = nullptr;
    // Disabled, shown only when the screen is too small for the largest zoom: says where the
    // zoom stops.
    QAction* ZoomLimitAction = nullptr;
    QAction* SendAllAction = nullptr;
    QAction* AllNotesOffAction = nullptr;
    QAction* MidiSystemAction = nullptr;
    QAction* DinLimitAction = nullptr;
    QAction* MonitorAction = nullptr;
    MidiMonitor* Monitor = nullptr;
    std::vector<QAction*> PlayModeActions; // by TPlayMode
    QAction* KeyboardStateAction = nullptr;
    QAction* OctaveUpAction = nullptr;
    QAction* OctaveDownAction = nullptr;
    QAction* TransposeUpAction = nullptr;
    QAction* TransposeDownAction = nullptr;
    std::vector<QAction*> VelocityActions;
    QAction* KeyboardMapAction = nullptr;
    QAction* AboutAction = nullptr;
    QDialog* KeyboardMapWindow = nullptr;
    KeyboardReach* FieldKeys = nullptr; // F6 into the fields, Left and Right between them
    std::unique_ptr<TMidiOutput> MidiOutput1;
    TMidiInput* MidiInput1 = nullptr;
    // Every short message goes out through it (engine.Paced).
    PacedOutput* MidiPacer = nullptr;
    TMIDIappUtil engine;

    std::vector<TParamGroup*> Groups;   // in the window's order
    std::vector<TDragTweak*> AllFields; // in creation order
    TParamGroup* Group(const QString& name) const;
    TDragTweak* Field(const QString& name) const;
    QPushButton* LibraryButton(const QString& name) const;

    TParamGroup* currentGroup = nullptr;
    // The received NRPN address in force on channel index `midiChannel`.
    int rxNrpnMsb(int midiChannel) const { return reception_.Address(midiChannel).msb; }
    int rxNrpnLsb(int midiChannel) const { return reception_.Address(midiChannel).lsb; }
    bool HintsShown() const { return showHints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildDeviceControls();
    // The MIDI system (the probed one unless one was given) and the ports on it.
    void openMidi();
    void buildGroups();
    void buildLibraryBox();
    void bindPanel();
    void buildMenu();
    void onFocusChanged(QWidget* old, QWidget* now);
    int groupIndexOf(const TParamGroup* group) const;
    TParamGroup* groupOf(QWidget* widget) const;
    void showGroupMenu(const QPoint& globalPos);
    void buildSoundDesignItems();
    void buildMutateAllMenu(QMenu* midi);
    void showSoundDesignItems();
    void rememberMutateAmount(Mutation::Amount amount);
    void restoreMutateAmount();
    void buildMenuBar();
    void restoreKeyboardSettings();
    void showKeyboardState();
    void endOpenDrag();
    void buildFileMenu();
    void buildCompareMenu(QMenu* edit);
    void buildMorphMenu(QMenu* midi);
    void showCompareState();
    void buildViewMenu();
    void restoreZoom();
    int applyZoom(int percent);
    void showZoomLimit();
    SetupCommands::Hooks setupHooks();
    void showSetupState();
    void tapMonitor(bool shown);
    void buildLibraryMenu(QMenuBar* bar);
    void buildControllerMenu(QMenu* midi);
    TMidiInput* makeControllerInput();
    void armFocused();
    void showArmed();
    void controllerTiesChanged();
    ControllerSession::Outlet controllerOutlet();
    void runGroupCommand(ControllerTies::TargetKind kind, TParamGroup* group);
    void restoreControllerTies();
    void storeControllerTies();
    ControllerTies::TieMap storedControllerTies() const;
    void startLibraryWatch();
    void libraryChanged(const QByteArray& bytes);
    void startLibraryRead();
    void takeLibrary();
    void keepNameBoxChoice();
    void restoreNameBoxChoice();
    void sayLibrary(const QString& text);
    void openRoutedByHost();
    void storeChannelsAndDevices(const ::Devices* devices);

    // A handler entered from a signal: its error goes to the error box from here.
    template <class Handler> auto guarded(Handler handler) {
        return [this, handler] { HandlerErrors::Guard(*prompts_, handler); };
    }

    std::unique_ptr<Prompts> ownPrompts_;
    Prompts* prompts_;
    // The fields are views of the session's model, and the history listens to it; what the
    // session sends goes out through the paced output.
    MidiPorts::Output midiOut_{engine};
    MidiPorts::SteadyClock clock_;
    EditSession session_{midiOut_, clock_};
    ParameterModel& model_ = session_.Model();
    Reception& reception_ = session_.Receiver();
    // The setup file in use and whether the sound differs from it.
    SetupState& setup_ = session_.Setup();
    // Compare A/B's other sound.
    Comparison& compare_ = session_.HeldSounds();
    std::unique_ptr<IMidiSystem> midi_;
    // The machine's MIDI systems, probed once the window has been drawn (a probe on another
    // thread while the window is built would hold up its first paint, under JACK most).
    std::future<MidiSystemChoice> midiProbe_;
    // The name of the system chosen here, stored for the next start; empty for a system given.
    QString midiToKeep_;
    QString midiWarning_;
    std::unique_ptr<::Devices> deviceState_;
    std::unique_ptr<DeviceBoxes> devices_; // the boxes that show deviceState_
    QString libraryFolder_;
    std::unique_ptr<StoredSettings> settingsStore;
    // The controller's ties as read at the start: a store of the ties takes only what this
    // copy changed since into the settings, so another copy's changes stay.
    ControllerTies::TieMap tiesRead_;
    std::unique_ptr<IniFile> libraryFile;
    LibraryWatcher* libraryWatcher_ = nullptr;
    PatchListModel* patches_ = nullptr;
    // A large library's bytes until its thread starts, then the thread that sorts it; both
    // empty once taken.
    QByteArray libraryToRead_;
    std::future<PatchListModel::Contents> libraryRead_;
    // The name box's typed text and picked name while the model reads the file anew.
    struct NameBoxChoice {
        QString typed, picked;
        bool signalsWereBlocked = false;
    } nameBoxChoice_;
    // Store and recall by name, and what the status line says of them.
    LibraryCommands library_{model_,
                             session_.Sender(),
                             *prompts_,
                             {[this] { takeLibrary(); },
                              [this](const QString& text) { sayLibrary(text); },
                              [this](const QString& name) {
                                  if (plugin_)
                                      plugin_->SetSoundName(name);
                              }}};
    std::unique_ptr<LibraryQuestions> ownLibraryQuestions_;
    LibraryQuestions* libraryQuestions_ = nullptr;
    std::unique_ptr<TEditHistory> history_;
    std::unique_ptr<WindowZoom> zoom_;
    KeyRouter* keys_ = nullptr;
    // Sees every received message as the window takes it; set while the monitor is shown.
    std::function<void(const std::uint8_t* bytes, std::size_t count)> inputTap_;
    // The same for the hardware controller's input.
    std::function<void(const std::uint8_t* bytes, std::size_t count)> controllerTap_;
    bool showHints_ = true;
    bool destroyed_ = false;
    bool devicesStarted_ = false;
    bool devicesOpen_ = false;
    bool monitorShownEarly_ = false; // the monitor was shown before the devices were open
    std::vector<std::function<void()>> afterDevicesOpen_;
    // The devices are opened this long after start-up at the latest, drawn or not.
    static constexpr int OpenDevicesLatestMs = 1000;
    EditorPanel* panel_ = nullptr;
    QWidget* lastFocus_ = nullptr;
    // Its ties and their player; what a tied command runs is set by the command's owner.
    ControllerSession controller_{model_, session_.Sender(), controllerOutlet()};
    QElapsedTimer controllerClock_;
    // Tells a screen reader that Learn armed the focused field.
    ReaderNotice* learnNotice_ = nullptr;
    QTimer* controllerGesture_ = nullptr; // ends a turn of a knob GapMs after its last message
    TDragTweak* lastField_ = nullptr;     // focused or pressed last
    // The File menu's commands and the recent setups.
    SetupCommands setups_{setup_, *prompts_, setupHooks()};
    // Set when the window is a plugin's editor.
    std::unique_ptr<PluginBinding> plugin_;
    // All notes off and the test note, straight to the paced output.
    NoteCommands notes_{
        [this](int status, int data1, int data2) { engine.SendShort(status, data1, data2); },
        [this](const std::function<void()>& stop) { HandlerErrors::Guard(*prompts_, stop); }};
};
