#pragma once

#include "core/ParameterMap.h"

#include <QObject>

#include <array>

// The MIDI channel of each instrument part, as channel indexes 0 to 15: the one home of the
// channels. The channel boxes show them and set them; sending and the keyboard player read
// them here.
class Channels : public QObject {
    Q_OBJECT
public:
    using Part = ParameterMap::ChannelBox;
    static constexpr int PartCount = 3;

    explicit Channels(QObject* parent = nullptr);

    int of(Part part) const { return indexes_[slot(part)]; }
    int of(const ParameterMap::GroupDef& group) const { return of(group.channelBox); }
    // An index outside 0 to 15 is taken as the first channel, as a box without a selection.
    void set(Part part, int index);

signals:
    void changed(Channels::Part part, int index);

private:
    static std::size_t slot(Part part);
    std::array<int, PartCount> indexes_{};
};
