/*
 * Builds the editor's fixed-size panel at set pixel positions: the parameter groups and their
 * fields, the device and channel boxes, the option checks and the library box. Groups come first,
 * because the library buttons look them up by name. Each field is bound to the parameter model by
 * its index, while the channel boxes and the shared Channels object update each other. Route
 * attaches the mouse and keypad handlers in a separate call after construction; group menus,
 * library clicks and channel picks leave the panel as signals.
 */
#include "EditorPanel.h"

#include "controls/DropDownAccessible.h"
#include "controls/TDragTweak.h"
#include "controls/TParamGroup.h"
#include "controls/TShape.h"
#include "core/DisplayPlatform.h"
#include "core/FieldHint.h"
#include "core/ParameterMap.h"
#include "core/ParameterModel.h"
#include "session/Transmitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

QFont fieldFont() {
    QFont font = EditorPanel::WindowFont();
    font.setPixelSize(9);
    return font;
}

QColor colourOf(ParameterMap::Rgb rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// An entry's index is the channel counted from 0: entry 0 reads " 1" and entry 15 reads " 16". The
// index is what passes to and from Channels.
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
    box->setAccessibleName(hint); // "MIDI output", "MIDI input"
    return box;
}

// A thin filled bar, as the library box draws under its two rows.
void makeLine(QWidget* parent, const QRect& geometry, const QColor& colour) {
    auto* line = new QWidget(parent);
    line->setGeometry(geometry);
    // A plain child widget paints no background of its own, so without this the colour set below
    // would not show.
    line->setAutoFillBackground(true);
    QPalette fill = line->palette();
    fill.setColor(QPalette::Window, colour);
    line->setPalette(fill);
}

QLabel* makeLabel(QWidget* parent, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->move(x, y - 3); // the layout gives the text's top; Qt's label adds a small margin
    // No layout manages these labels, so each has to take the size of its text itself.
    label->adjustSize();
    return label;
}

// A drop-down's label names it for a screen reader. On Linux the bus names a drop-down by the
// entry it shows, and the reader names it by the label that it is "labelled by".
void nameByLabel(QLabel* label, QComboBox* box) {
    // The box's accessible name is copied, not followed, so it must be set before this call.
    label->setBuddy(box);
    label->setAccessibleName(box->accessibleName());
}

// One column of the library box, a store button above a recall button. group is the object name of
// the parameter group both act on, store and recall are the buttons' own object names, and x and
// width apply to both.
struct LibraryButtonDef {
    const char* group;
    int x, width;
    const char* store;
    const char* recall;
    const char* storeCaption;
    const char* recallCaption;
};

// Positions are pixels inside the library box. Within a block the buttons stand one pixel apart:
// er1synth1 starts at 126 and is 23 wide, so it ends before 149, and er1synth2 starts at 150.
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

QFont EditorPanel::WindowFont() {
    QFont font;
    // The families are tried in order, so the later ones stand in where the first is not
    // installed.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    // A size in pixels, not points, keeps the text in proportion to the fixed pixel geometry
    // whatever the screen's resolution.
    font.setPixelSize(11);
    return font;
}

EditorPanel::EditorPanel(ParameterModel& model, Channels& channels, Transmitter& transmitter,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("LayoutArea"));
    setFixedSize(LayoutWidth, LayoutHeight);
    // Before the first drop-down is made: a screen reader hears each box's name and its entry.
    DropDownAccessible::Install();
    // The order matters: buildLibraryBox needs the groups made here, and setTabOrder links widgets
    // made by both of the other builders.
    buildGroups(model);
    buildDeviceControls(channels, transmitter);
    buildLibraryBox();
    setTabOrder();
}

void EditorPanel::buildGroups(ParameterModel& model) {
    for (const auto& def : ParameterMap::groups()) {
        // The panel is the parent of the group, and the group of its fields, so Qt deletes them;
        // Groups and AllFields only point to them.
        auto* group = new TParamGroup(def, this);
        group->setGeometry(def.x, def.y, def.width, def.height);
        group->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives a point inside the group, while the panel's own signal carries screen
        // coordinates.
        connect(group, &QWidget::customContextMenuRequested, this,
                [this, group](const QPoint& p) { emit groupMenuRequested(group->mapToGlobal(p)); });
        for (const auto& f : def.fields) {
            auto* field = new TDragTweak(group);
            field->setObjectName(f.nameText());
            QStringList items;
            for (std::string_view text : ParameterMap::items(f.values))
                items.append(ParameterMap::Text(text));
            field->ItemsRef() = items; // filled in place: the start position decides the caption
            field->SetColor(Qt::black);
            field->setFont(fieldFont());
            field->SetFontColor(colourOf(f.colour));
            field->AllowLoop = false;
            field->PositionDefault = f.positionDefault;
            // The size before the push below is this field's index: the first field gets 0, the
            // next 1, on across the groups. A field's place in AllFields is therefore its index in
            // the model, so the two must keep the same order.
            field->Bind(model, static_cast<int>(AllFields.size())); // shows the start value
            field->CtrlNo = 0;
            // Tag and Tag1 hold the two halves of the field's parameter number: the low one is its
            // own, the high one is shared by the whole group.
            field->Tag = f.lsb;
            field->Tag1 = def.msb;
            field->Tag5 = f.keptByRandom ? 1 : 0;
            field->AllowReset = true;
            field->IncrementValue = 1;
            field->setGeometry(f.x, f.y, f.width, ParameterMap::FieldHeight);
            // Hiding the pointer during a drag is allowed only where the platform lets the program
            // move it.
            field->HidePointer = DisplayPlatform::CanMovePointer(QGuiApplication::platformName());
            field->setToolTip(FieldHint::Text(def, f));
            // A screen reader names the field by its group and its label: "ER-1 Synth 1 pitch".
            field->setAccessibleName(group->title() + QLatin1Char(' ') + f.labelText());
            // A right-click on a field sends on its release, then opens the group's menu.
            field->setContextMenuPolicy(Qt::PreventContextMenu);
            group->Fields.push_back(field);
            AllFields.push_back(field);
            // makeLabel takes the 3 off again, so the label's top lands on labelY itself: 20 goes
            // in as 23 and comes out as 20.
            makeLabel(group, f.labelText(), f.labelX, f.labelY + 3);
        }
        Groups.push_back(group);
    }
}

// Each handler keeps its own copy of the routes, so the caller's object may go once this returns.
// A second call replaces the handlers of the first.
void EditorPanel::Route(const FieldRoutes& routes) {
    for (TParamGroup* group : Groups)
        group->OnMouseDown = [routes](TParamGroup* g, TMouseButton b, TShiftState s, int x, int y) {
            routes.groupPressed(g, b, s, x, y);
        };
    for (TDragTweak* field : AllFields) {
        field->OnMouseDown = [routes](TDragTweak* s, TMouseButton, TShiftState, int, int) {
            routes.pressed(s);
        };
        field->OnMouseMove = [routes](TDragTweak* s, TShiftState shift, int x, int y) {
            routes.moved(s, shift, x, y);
        };
        field->OnMouseUp = [this, routes](TDragTweak* s, TMouseButton b, TShiftState shift, int x,
                                          int y) {
            // The menu opens only if the right button is released over the field itself; a release
            // elsewhere still reaches the released route.
            if (b == TMouseButton::mbRight && s->underMouse()) {
                // The position is taken now, since the pointer may have moved by the time the
                // timer fires.
                const QPoint at = QCursor::pos();
                // A zero timer waits for the event loop, so the released route below has run
                // before the menu opens.
                QTimer::singleShot(0, this, [this, at] { emit groupMenuRequested(at); });
            }
            routes.released(s, b, shift, x, y);
        };
        field->OnKeypadStep = [routes](TDragTweak* s) { routes.stepped(s); };
    }
}

void EditorPanel::buildDeviceControls(Channels& channels, Transmitter& transmitter) {
    QLabel* outLabel = makeLabel(this, QStringLiteral("Out"), 16, 8);
    outbox = makeDeviceBox(this, "outbox", QStringLiteral("MIDI output"), 38);
    nameByLabel(outLabel, outbox);

    QLabel* inLabel = makeLabel(this, QStringLiteral("In"), 256, 8);
    inLED = new TShape(this);
    inLED->setObjectName(QStringLiteral("inLED"));
    inLED->setGeometry(269, 11, 8, 8);
    inLED->SetBrushColor(LedDark);
    inLED->SetPenColor(LedDark);
    inLED->setToolTip(QStringLiteral("MIDI in LED"));
    inLED->setAccessibleName(QStringLiteral("MIDI input activity"));

    inbox = makeDeviceBox(this, "inbox", QStringLiteral("MIDI input"), 280);
    nameByLabel(inLabel, inbox);

    QLabel* channelLabel = makeLabel(this, QStringLiteral("EA-1: 1 Ch"), 482, 8);
    channel = makeChannelBox(this, "channel", QStringLiteral("MIDI Channel of EA-1 part 1"));
    channel->setAccessibleName(QStringLiteral("EA-1 Part 1 channel"));
    nameByLabel(channelLabel, channel);
    channel->setGeometry(535, 3, 49, 21);
    QLabel* channel2Label = makeLabel(this, QStringLiteral("EA-1:2 Ch"), 596, 8);
    channel2 = makeChannelBox(this, "channel2", QStringLiteral("MIDI channel of EA-1 part 2"));
    channel2->setAccessibleName(QStringLiteral("EA-1 Part 2 channel"));
    nameByLabel(channel2Label, channel2);
    channel2->setGeometry(647, 3, 49, 21);
    QLabel* erchannelLabel = makeLabel(this, QStringLiteral("ER-1 Ch"), 605, 31);
    erchannel = makeChannelBox(this, "erchannel", QStringLiteral("MIDI channel of ER-1"));
    erchannel->setAccessibleName(QStringLiteral("ER-1 channel"));
    nameByLabel(erchannelLabel, erchannel);
    erchannel->setGeometry(648, 26, 49, 21);
    // A pick in a box (or a screen reader's) sets the channel; the box shows it.
    for (QComboBox* box : {channel, channel2, erchannel}) {
        // Set before the connections are made, so showing the starting channel is not reported as
        // a change.
        box->setCurrentIndex(channels.chosen(PartOf(box)));
        // currentIndexChanged covers changes from the user and the program alike and keeps
        // Channels up to date. The activated signal below comes from the user alone, so
        // channelPicked is not emitted for a change made in code.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, box, &channels](int index) { channels.set(PartOf(box), index); });
        connect(box, &QComboBox::activated, this, [this, box] { emit channelPicked(box); });
    }
    // The way back: a channel changed elsewhere is shown in its box. Signals are blocked so that
    // showing it does not call Channels::set again.
    connect(&channels, &Channels::changed, this, [this](Channels::Part part, int index) {
        QComboBox* box = ChannelBox(part);
        const QSignalBlocker blocker(box);
        box->setCurrentIndex(index);
    });

    contfire = new QCheckBox(QStringLiteral("Continuous Fire"), this);
    contfire->setObjectName(QStringLiteral("contfire"));
    contfire->setGeometry(584, 72, 97, 17);
    contfire->setChecked(true);
    contfire->setToolTip(QStringLiteral("send NRPN continuously as parameter is edited"));
    // The check was set before the connection below existed, so the transmitter is told the
    // starting state by hand.
    transmitter.SetContinuousFire(contfire->isChecked());
    connect(contfire, &QCheckBox::toggled, this,
            [&transmitter](bool on) { transmitter.SetContinuousFire(on); });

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
}

void EditorPanel::buildLibraryBox() {
    libbox = new QGroupBox(QStringLiteral("Library"), this);
    libbox->setObjectName(QStringLiteral("libbox"));
    libbox->setGeometry(216, 430, 488, 88);

    ea1synth12 = new QComboBox(libbox);
    ea1synth12->setObjectName(QStringLiteral("ea1synth12"));
    ea1synth12->setEditable(true);
    // Return in the edit line would otherwise add the typed text to the list as a new entry.
    ea1synth12->setInsertPolicy(QComboBox::NoInsert);
    ea1synth12->setGeometry(73, 13, 368, 19);
    ea1synth12->setFont(fieldFont());
    ea1synth12->setToolTip(QStringLiteral("patch name"));
    ea1synth12->setAccessibleName(QStringLiteral("Patch name"));
    ea1synth12->lineEdit()->setAccessibleName(QStringLiteral("Patch name"));
    // An editable box completes typed text from its entries by default; without a completer, a new
    // name that begins like an old one stays as typed.
    ea1synth12->setCompleter(nullptr);
    // A typed name selects no entry: recall needs a pick from the list.
    connect(ea1synth12->lineEdit(), &QLineEdit::textEdited, this, [this] { nameTyped_ = true; });
    // The typing signal ignores text set by code, so the mark is left by typing and cleared by a
    // pick from the list.
    connect(ea1synth12, &QComboBox::activated, this, [this] { nameTyped_ = false; });

    auto* save = makeLabel(libbox, QStringLiteral("save"), 5, 46);
    QPalette red = save->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    save->setPalette(red);
    makeLabel(libbox, QStringLiteral("load"), 6, 64);

    // Made before the buttons, so the buttons lie on top of the lines. The red one runs at 54 to
    // 55, through the middle of the store row (47 to 61), the green one likewise through the
    // recall row.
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
        // Found by object name, so each group named in the table must be one that buildGroups has
        // made; the title is read from it below.
        TParamGroup* group = Group(QLatin1String(def.group));
        auto* store = new QPushButton(QLatin1String(def.storeCaption), libbox);
        store->setObjectName(QLatin1String(def.store));
        store->setGeometry(def.x, 47, def.width, 15);
        store->setFont(italic);
        // Tab reaches the button but a click does not take the focus, so a click leaves it where
        // it was, for instance in the patch name.
        store->setFocusPolicy(Qt::TabFocus);
        // The captions repeat ("S1" four times): the names say what each button does to which
        // group.
        store->setAccessibleName(QStringLiteral("Store ") + group->title());
        connect(store, &QPushButton::clicked, this, [this, group] { emit storeClicked(group); });
        auto* recall = new QPushButton(QLatin1String(def.recallCaption), libbox);
        recall->setObjectName(QLatin1String(def.recall));
        recall->setGeometry(def.x, 65, def.width, 15);
        recall->setFocusPolicy(Qt::TabFocus);
        recall->setAccessibleName(QStringLiteral("Recall ") + group->title());
        connect(recall, &QPushButton::clicked, this, [this, group] { emit recallClicked(group); });
    }
}

void EditorPanel::setTabOrder() {
    // Each widget is linked to the one before it, so the array's order is the Tab order: nine
    // widgets make eight links. The call below is qualified because this method hides the static
    // one of QWidget.
    QWidget* order[] = {channel,  channel2,   erchannel,  inbox,    outbox,
                        contfire, contupdate, ea1synth12, showhint1};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Compares object names exactly and returns null when no group matches.
TParamGroup* EditorPanel::Group(const QString& name) const {
    for (TParamGroup* group : Groups)
        if (group->objectName() == name)
            return group;
    return nullptr;
}

// Searches the fields of all groups together, so a name shared by two fields would give the one
// built first.
TDragTweak* EditorPanel::Field(const QString& name) const {
    for (TDragTweak* field : AllFields)
        if (field->objectName() == name)
            return field;
    return nullptr;
}

// Takes the object name from the table, such as "Button4", not the caption, which several buttons
// share. Null if there is no such button.
QPushButton* EditorPanel::LibraryButton(const QString& name) const {
    return libbox->findChild<QPushButton*>(name);
}

QComboBox* EditorPanel::ChannelBox(Channels::Part part) const {
    switch (part) {
    case Channels::Part::Ea1Part1:
        return channel;
    case Channels::Part::Ea1Part2:
        return channel2;
    case Channels::Part::Er1:
        // Leaves the switch for the shared return, so a value outside the three parts also gives
        // the ER-1 box rather than null.
        break;
    }
    return erchannel;
}

// The inverse of ChannelBox for the three channel boxes. A box that is neither of the first two
// counts as the ER-1's, so pass no other kind of box.
Channels::Part EditorPanel::PartOf(const QComboBox* box) const {
    if (box == channel)
        return Channels::Part::Ea1Part1;
    return box == channel2 ? Channels::Part::Ea1Part2 : Channels::Part::Er1;
}
