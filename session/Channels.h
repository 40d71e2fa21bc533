#pragma once

#include "core/MidiChannel.h"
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

    // The channel a part's messages go out on.
    int of(Part part) const { return ChannelIndex(indexes_[slot(part)]); }
    int of(const ParameterMap::GroupDef& group) const { return of(group.channelBox); }
    // The part's channel as chosen: -1 for none (a stored index outside 0 to 15), which a box
    // shows without a selection and the settings keep; it sends on the first channel.
    int chosen(Part part) const { return indexes_[slot(part)]; }
    // An index outside 0 to 15 is taken as none.
    void set(Part part, int index);

signals:
    // The part's channel as chosen changed; `index` as chosen() gives it.
    void changed(Channels::Part part, int index);

private:
    static std::size_t slot(Part part);
    std::array<int, PartCount> indexes_{};
};
