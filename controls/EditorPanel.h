#pragma once

#include "core/ShiftState.h"
#include "session/Channels.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class ParameterModel;
class TDragTweak;
class TParamGroup;
class TShape;
class Transmitter;

// The editing surface: the 13 groups and their fields, laid out from the parameter map, the
// device and channel boxes, the switches, the input LED and the library box, at their pixel
// places at 100 %. The fields are views of the model, the channel boxes views of the channels
// (a pick sets the part's channel, a change of a channel shows in its box), and Continuous
// Fire is the transmitter's switch. What the user does with the rest goes to whoever shows
// the panel: the fields' gestures through Route, the group menu, the library buttons and the
// device boxes through their signals. The widgets carry the layout's names.
class EditorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int LayoutWidth = 706;
    static constexpr int LayoutHeight = 520;
    static inline const QColor LedDark{128, 0, 0}; // maroon
    static inline const QColor LedLit{255, 0, 0};
    // The text of the window the panel sits in.
    static QFont WindowFont();

    EditorPanel(ParameterModel& model, Channels& channels, Transmitter& transmitter,
                QWidget* parent = nullptr);

    // What a field's gestures do. A right-click's release asks for the group menu as well,
    // once the release is handled.
    struct FieldRoutes {
        std::function<void(TDragTweak*)> pressed;
        std::function<void(TDragTweak*, TShiftState, int x, int y)> moved;
        std::function<void(TDragTweak*, TMouseButton, TShiftState, int x, int y)> released;
        std::function<void(TDragTweak*)> stepped; // a keypad step
        std::function<void(TParamGroup*, TMouseButton, TShiftState, int x, int y)> groupPressed;
    };
    void Route(const FieldRoutes& routes);

    TParamGroup* Group(const QString& name) const;
    TDragTweak* Field(const QString& name) const;
    QPushButton* LibraryButton(const QString& name) const;
    QComboBox* ChannelBox(Channels::Part part) const;
    Channels::Part PartOf(const QComboBox* box) const;
    // Whether the name box holds a typed name rather than a picked entry.
    bool NameTyped() const { return nameTyped_; }

    std::vector<TParamGroup*> Groups;   // in the layout's order
    std::vector<TDragTweak*> AllFields; // in the parameter map's order
    QComboBox* outbox = nullptr;
    QComboBox* inbox = nullptr;
    QComboBox* channel = nullptr;
    QComboBox* channel2 = nullptr;
    QComboBox* erchannel = nullptr;
    QCheckBox* contfire = nullptr;
    QCheckBox* contupdate = nullptr;
    QCheckBox* showhint1 = nullptr;
    TShape* inLED = nullptr;
    QGroupBox* libbox = nullptr;
    QComboBox* ea1synth12 = nullptr;

signals:
    // A right-click on a group or the release of one on a field.
    void groupMenuRequested(const QPoint& globalPos);
    void storeClicked(TParamGroup* group);
    void recallClicked(TParamGroup* group);
    // A channel picked in its box (after the channel is set).
    void channelPicked(QComboBox* box);

private:
    void buildGroups(ParameterModel& model);
    void buildDeviceControls(Channels& channels, Transmitter& transmitter);
    void buildLibraryBox();
    void setTabOrder();

    bool nameTyped_ = false;
};
