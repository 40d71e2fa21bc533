// Measures the plugin engine's block and prints the figures: Run() for a block of 256 frames
// at 48 kHz with nothing changed, with all 116 fields changed in the block, and with the track's
// messages passing; and the time a whole sound takes to go out with the DIN pace on and off,
// in audio time and in the wall time its blocks take to compute.
#include "plugin/PluginEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t Frames = 256;
constexpr double Rate = 48000;

// A host's buffer that keeps nothing, counting what it was given.
class CountingOutput : public PluginEngine::Output {
public:
    bool Write(std::uint32_t frame, const std::uint8_t*, std::uint32_t size) override {
        bytes += size;
        ++messages;
        lastAt = blockStart + frame;
        return true;
    }
    std::uint64_t blockStart = 0; // frames
    std::uint64_t lastAt = 0;
    std::uint64_t bytes = 0;
    std::uint64_t messages = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

template <typename Before>
void benchBlock(const char* what, Before before, std::span<const PluginEngine::Event> in = {}) {
    PluginEngine engine(Rate);
    CountingOutput out;
    engine.Run(Frames, {}, out);
    constexpr int Rounds = 20000;
    std::vector<double> us;
    us.reserve(Rounds);
    for (int i = 0; i < Rounds; ++i) {
        before(engine, i);
        const auto start = Clock::now();
        engine.Run(Frames, in, out);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::printf("Run(), %u frames at 48 kHz, %s: median %.2f us, 99th percentile %.2f us, "
                "%.1f messages a block\n",
                Frames, what, median(us), percentile(us, 0.99),
                double(out.messages) / double(Rounds));
}

void benchWholeSound(bool paced) {
    PluginEngine engine(Rate);
    CountingOutput out;
    engine.Run(Frames, {}, out);
    engine.SetParameter(PluginParameters::DinSpeed, paced ? 1.0f : 0.0f);
    engine.SetParameter(PluginParameters::SendAll, 1.0f);
    int blocks = 0;
    double wall = 0;
    do {
        out.blockStart = std::uint64_t(blocks) * Frames;
        const auto start = Clock::now();
        engine.Run(Frames, {}, out);
        wall += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        ++blocks;
    } while (engine.Waiting() > 0);
    // Paced, the last message's three bytes then still take their time on the cable.
    const double lastMs = double(out.lastAt) / Rate * 1000;
    std::printf("a whole sound (%llu messages, %llu bytes), DIN pace %s: %d blocks = %.1f ms of "
                "audio, the last message at %.1f ms",
                static_cast<unsigned long long>(out.messages),
                static_cast<unsigned long long>(out.bytes), paced ? "on" : "off", blocks,
                blocks * Frames / Rate * 1000, lastMs);
    if (paced)
        std::printf(" (off the cable at %.1f ms)", lastMs + 3 * 0.328);
    std::printf(", %.1f us to compute\n", wall);
}

} // namespace

int main() {
    benchBlock("nothing changed", [](PluginEngine&, int) {});
    benchBlock("all 116 fields changed", [](PluginEngine& engine, int i) {
        for (int f = 0; f < PluginParameters::FieldCount; ++f)
            engine.SetParameter(f, float((i + f) % 2));
    });
    std::vector<std::uint8_t> note{0x90, 60, 100};
    std::vector<PluginEngine::Event> track;
    for (std::uint32_t frame = 0; frame < Frames; frame += 4)
        track.push_back({frame, 3, note.data()});
    benchBlock(
        "64 notes passing, nothing changed", [](PluginEngine&, int) {}, track);
    benchWholeSound(false);
    benchWholeSound(true);
    return 0;
}
