/*
 * Holds the parameter table as constant data and turns value lists into texts. Each group row
 * carries an MSB and refers to one of the field arrays, whose rows carry the LSB and the name of a
 * value list; an MSB and LSB together address one field. Callers walk the table through groups()
 * and resolve a list through items(), on which itemText() and layoutValue() also rest. Static
 * assertions check row counts, the field total and the addresses, so an edit that breaks them
 * stops the build. Only the number texts are built at run time, on first use.
 */
#include "ParameterMap.h"

#include "core/DragStep.h"

#include <string>

namespace ParameterMap {
namespace {

using V = ValueList;

// The third column is the LSB. These rows cover 0 to 16 without a gap but not in numeric order, so
// a row's index can't stand in for its address. The fourth column marks what Random and Mutation
// leave alone: here Porta and level.
constexpr FieldDef ea1part1Fields[] = {
    {"DragTweak1", "Porta", 0, 1, V::Num128, 25, 25, Silver, 7, 27, 40, 13, 38},
    {"DragTweak2", "osc Bal", 1, 0, V::Num128, 64, 0, Lime, 93, 17, 40, 97, 28},
    {"DragTweak3", "osc2", 4, 0, V::Osc2Wave, 0, 0, Lime, 133, 17, 40, 141, 28},
    {"DragTweak4", "osc 1", 3, 0, V::Osc1Wave, 0, 0, Lime, 53, 17, 40, 61, 28},
    {"DragTweak5", "level", 7, 1, V::Num128, 127, 127, Red, 234, 73, 40, 242, 84},
    {"DragTweak6", "distortion", 6, 0, V::OffOn, 0, 0, Red, 194, 73, 40, 192, 84},
    {"DragTweak7", "osc mode", 5, 0, V::OscMode, 0, 0, Lime, 53, 41, 40, 53, 52},
    {"DragTweak8", "osc 2 pitch", 2, 0, V::Num128, 64, 64, Lime, 133, 41, 40, 130, 52},
    {"DragTweak9", "cutoff", 8, 0, V::Num128, 100, 100, Aqua, 194, 17, 40, 201, 28},
    {"DragTweak10", "Q", 9, 0, V::Num128, 0, 0, Aqua, 234, 17, 40, 249, 28},
    {"DragTweak11", "Decay", 11, 0, V::Num128, 64, 64, Aqua, 234, 41, 40, 239, 52},
    {"DragTweak12", "EG", 10, 0, V::Num128, 64, 64, Aqua, 194, 41, 40, 207, 52},
    {"DragTweak13", "chorus time", 15, 0, V::Num128, 64, 64, Orange, 230, 101, 40, 227, 112},
    {"DragTweak14", "chorus dpt", 14, 0, V::Num128, 0, 0, Orange, 178, 101, 40, 173, 112},
    {"DragTweak15", "delay dpt", 12, 0, V::Num128, 25, 25, Orange, 18, 101, 40, 16, 112},
    {"DragTweak16", "delay time", 13, 0, V::Num128, 75, 75, Orange, 71, 101, 40, 68, 112},
    {"DragTweak17", "Motion Seq Type", 16, 0, V::MotionEa1, 0, 0, Yellow, 8, 74, 59, 71, 74},
};
// The array takes its length from its rows, so a row lost or added by mistake shows up here rather
// than as a shifted table.
static_assert(std::size(ea1part1Fields) == 17);

// Same row order as part 1, with every LSB 32 higher: cutoff is 8 there and 40 here. Both parts
// share one MSB, so this offset alone keeps their addresses apart.
constexpr FieldDef ea1part2Fields[] = {
    {"DragTweak18", "Porta", 32, 1, V::Num128, 25, 25, Silver, 7, 27, 40, 13, 38},
    {"DragTweak19", "osc Bal", 33, 0, V::Num128, 64, 0, Lime, 93, 17, 40, 97, 28},
    {"DragTweak20", "osc2", 36, 0, V::Osc2Wave, 0, 0, Lime, 133, 17, 40, 141, 28},
    {"DragTweak21", "osc 1", 35, 0, V::Osc1Wave, 0, 0, Lime, 53, 17, 40, 61, 28},
    {"DragTweak22", "level", 39, 1, V::Num128, 127, 127, Red, 234, 73, 40, 242, 84},
    {"DragTweak23", "distortion", 38, 0, V::OffOn, 0, 0, Red, 194, 73, 40, 192, 84},
    {"DragTweak24", "osc mode", 37, 0, V::OscMode, 0, 0, Lime, 53, 41, 40, 53, 52},
    {"DragTweak25", "osc 2 pitch", 34, 0, V::Num128, 64, 64, Lime, 133, 41, 40, 130, 52},
    {"DragTweak26", "cutoff", 40, 0, V::Num128, 100, 100, Aqua, 194, 17, 40, 201, 28},
    {"DragTweak27", "Q", 41, 0, V::Num128, 0, 0, Aqua, 234, 17, 40, 249, 28},
    {"DragTweak28", "Decay", 43, 0, V::Num128, 64, 64, Aqua, 234, 41, 40, 239, 52},
    {"DragTweak29", "EG", 42, 0, V::Num128, 64, 64, Aqua, 194, 41, 40, 207, 52},
    {"DragTweak30", "chorus time", 47, 0, V::Num128, 64, 64, Orange, 230, 101, 40, 227, 112},
    {"DragTweak31", "chorus dpt", 46, 0, V::Num128, 0, 0, Orange, 178, 101, 40, 173, 112},
    {"DragTweak32", "delay dpt", 44, 0, V::Num128, 25, 25, Orange, 18, 101, 40, 16, 112},
    {"DragTweak33", "delay time", 45, 0, V::Num128, 75, 75, Orange, 71, 101, 40, 68, 112},
    {"DragTweak34", "Motion Seq Type", 48, 0, V::MotionEa1, 0, 0, Yellow, 7, 74, 60, 71, 74},
};
static_assert(std::size(ea1part2Fields) == 17);

// The four synths use ten LSBs each, starting at 0, 10, 20 and 30, and the last digit gives the
// role: 0 low, 1 pan, 2 pitch, 3 wave, 4 mod type, 5 mod speed, 6 mod dpt, 7 level, 8 decay, 9
// motion. Synth 1 differs from the others in the two number columns after the list for pitch, mod
// dpt and mod speed, so its rows are no plain template for them.
constexpr FieldDef er1synth1Fields[] = {
    {"DragTweak35", "pitch", 2, 0, V::Num128, 2, 2, Lime, 14, 18, 40, 22, 29},
    {"DragTweak36", "mod dpt", 6, 0, V::Num128, 64, 75, Lime, 65, 18, 40, 67, 29},
    {"DragTweak37", "mod speed", 5, 0, V::Num128, 64, 75, Lime, 120, 18, 40, 115, 29},
    {"DragTweak38", "wave", 3, 0, V::SinTri, 0, 0, Lime, 14, 42, 40, 22, 53},
    {"DragTweak39", "mod type", 4, 0, V::ModType, 0, 0, Lime, 119, 42, 40, 117, 53},
    {"DragTweak41", "decay", 8, 0, V::Num128, 64, 64, Lime, 8, 74, 40, 16, 85},
    {"DragTweak42", "level", 7, 1, V::Num128, 127, 127, Lime, 48, 74, 40, 56, 85},
    {"DragTweak43", "pan", 1, 0, V::Num128, 64, 64, Lime, 88, 74, 40, 96, 85},
    {"DragTweak44", "Motion Seq Type", 9, 0, V::MotionEr1, 0, 0, Lime, 9, 103, 51, 64, 103},
    {"DragTweak46", "low", 0, 0, V::Num128, 64, 64, Lime, 128, 74, 40, 140, 85},
};
static_assert(std::size(er1synth1Fields) == 10);

// LSBs 10 to 19. DragTweak40 and DragTweak45 belong here although their neighbours in number are
// synth 1 fields, so the number in a name doesn't tell the group.
constexpr FieldDef er1synth2Fields[] = {
    {"DragTweak40", "pitch", 12, 0, V::Num128, 64, 64, Lime, 14, 18, 40, 22, 29},
    {"DragTweak45", "mod dpt", 16, 0, V::Num128, 64, 64, Lime, 65, 18, 40, 67, 29},
    {"DragTweak47", "mod speed", 15, 0, V::Num128, 64, 64, Lime, 120, 18, 40, 115, 29},
    {"DragTweak48", "wave", 13, 0, V::SinTri, 0, 0, Lime, 14, 42, 40, 22, 53},
    {"DragTweak49", "mod type", 14, 0, V::ModType, 0, 0, Lime, 119, 42, 40, 117, 53},
    {"DragTweak50", "decay", 18, 0, V::Num128, 64, 64, Lime, 8, 74, 40, 16, 85},
    {"DragTweak51", "level", 17, 1, V::Num128, 127, 127, Lime, 48, 74, 40, 57, 85},
    {"DragTweak52", "pan", 11, 0, V::Num128, 64, 64, Lime, 88, 74, 40, 96, 85},
    {"DragTweak53", "Motion Seq Type", 19, 0, V::MotionEr1, 0, 0, Lime, 9, 103, 51, 64, 103},
    {"DragTweak54", "low", 10, 0, V::Num128, 64, 64, Lime, 128, 74, 40, 140, 85},
};
static_assert(std::size(er1synth2Fields) == 10);

// LSBs 20 to 29, with the same last digits as synth 1: decay is 28 where synth 1 has 8.
constexpr FieldDef er1synth3Fields[] = {
    {"DragTweak55", "pitch", 22, 0, V::Num128, 64, 64, Lime, 14, 18, 40, 22, 29},
    {"DragTweak56", "mod dpt", 26, 0, V::Num128, 64, 64, Lime, 65, 18, 40, 67, 29},
    {"DragTweak57", "mod speed", 25, 0, V::Num128, 64, 64, Lime, 120, 18, 40, 115, 29},
    {"DragTweak58", "wave", 23, 0, V::SinTri, 0, 0, Lime, 14, 42, 40, 22, 53},
    {"DragTweak59", "mod type", 24, 0, V::ModType, 0, 0, Lime, 119, 42, 40, 117, 53},
    {"DragTweak60", "decay", 28, 0, V::Num128, 64, 64, Lime, 8, 74, 40, 16, 85},
    {"DragTweak61", "level", 27, 1, V::Num128, 127, 127, Lime, 48, 74, 40, 57, 85},
    {"DragTweak62", "pan", 21, 0, V::Num128, 64, 64, Lime, 88, 74, 40, 96, 85},
    {"DragTweak63", "Motion Seq Type", 29, 0, V::MotionEr1, 0, 0, Lime, 10, 103, 48, 64, 103},
    {"DragTweak64", "low", 20, 0, V::Num128, 64, 64, Lime, 128, 74, 40, 140, 85},
};
static_assert(std::size(er1synth3Fields) == 10);

// LSBs 30 to 39, the last of the four full synth blocks.
constexpr FieldDef er1synth4Fields[] = {
    {"DragTweak65", "pitch", 32, 0, V::Num128, 64, 64, Lime, 14, 18, 40, 22, 29},
    {"DragTweak66", "mod dpt", 36, 0, V::Num128, 64, 64, Lime, 65, 18, 40, 67, 29},
    {"DragTweak67", "mod speed", 35, 0, V::Num128, 64, 64, Lime, 120, 18, 40, 115, 29},
    {"DragTweak68", "wave", 33, 0, V::SinTri, 0, 0, Lime, 14, 42, 40, 22, 53},
    {"DragTweak69", "mod type", 34, 0, V::ModType, 0, 0, Lime, 119, 42, 40, 117, 53},
    {"DragTweak70", "decay", 38, 0, V::Num128, 64, 64, Lime, 8, 74, 40, 16, 85},
    {"DragTweak71", "level", 37, 1, V::Num128, 127, 127, Lime, 48, 74, 40, 56, 85},
    {"DragTweak72", "pan", 31, 0, V::Num128, 64, 64, Lime, 88, 74, 40, 96, 85},
    {"DragTweak73", "Motion Seq Type", 39, 0, V::MotionEr1, 0, 0, Lime, 11, 103, 48, 64, 103},
    {"DragTweak74", "low", 30, 0, V::Num128, 64, 64, Lime, 128, 74, 40, 140, 85},
};
static_assert(std::size(er1synth4Fields) == 10);

// The block from 40 keeps the synths' last digits but has no wave or modulation fields, so 43 to
// 46 stay unused.
constexpr FieldDef er1chFields[] = {
    {"DragTweak75", "pitch", 42, 0, V::Num128, 64, 64, Lime, 9, 18, 40, 17, 29},
    {"DragTweak80", "decay", 48, 0, V::Num128, 64, 64, Lime, 11, 44, 40, 19, 55},
    {"DragTweak81", "level", 47, 1, V::Num128, 127, 127, Lime, 51, 44, 40, 58, 55},
    {"DragTweak82", "pan", 41, 0, V::Num128, 64, 64, Lime, 91, 44, 40, 99, 55},
    {"DragTweak83", "Motion Seq Type", 49, 0, V::MotionEr1, 0, 0, Lime, 89, 18, 56, 77, 29},
    {"DragTweak84", "low", 40, 0, V::Num128, 64, 64, Lime, 131, 44, 40, 143, 55},
};
static_assert(std::size(er1chFields) == 6);

// LSBs from 50, with the same six roles as the close hihat.
constexpr FieldDef er1ohFields[] = {
    {"DragTweak76", "pitch", 52, 0, V::Num128, 64, 64, Lime, 9, 18, 40, 17, 29},
    {"DragTweak77", "decay", 58, 0, V::Num128, 64, 64, Lime, 11, 44, 40, 19, 55},
    {"DragTweak78", "level", 57, 1, V::Num128, 127, 127, Lime, 51, 44, 40, 59, 55},
    {"DragTweak79", "pan", 51, 0, V::Num128, 64, 64, Lime, 91, 44, 40, 99, 55},
    {"DragTweak85", "Motion Seq Type", 59, 0, V::MotionEr1, 0, 0, Lime, 91, 18, 55, 77, 29},
    {"DragTweak86", "low", 50, 0, V::Num128, 64, 64, Lime, 131, 44, 40, 143, 55},
};
static_assert(std::size(er1ohFields) == 6);

// Clap uses the block from 70 and crash the one from 60, although clap comes first in the table.
// Exchanging the two would still pass the address checks, since every address would remain
// distinct.
constexpr FieldDef er1clapFields[] = {
    {"DragTweak87", "pitch", 72, 0, V::Num128, 64, 64, Lime, 9, 18, 40, 17, 29},
    {"DragTweak88", "decay", 78, 0, V::Num128, 64, 64, Lime, 11, 44, 40, 19, 55},
    {"DragTweak89", "level", 77, 1, V::Num128, 127, 127, Lime, 51, 44, 40, 59, 55},
    {"DragTweak90", "pan", 71, 0, V::Num128, 64, 64, Lime, 91, 44, 40, 99, 55},
    {"DragTweak91", "Motion Seq Type", 79, 0, V::MotionEr1, 0, 0, Lime, 87, 18, 59, 77, 29},
    {"DragTweak92", "low", 70, 0, V::Num128, 64, 64, Lime, 131, 44, 40, 143, 55},
};
static_assert(std::size(er1clapFields) == 6);

// LSBs from 60, below those of the clap group listed before it.
constexpr FieldDef er1crashFields[] = {
    {"DragTweak93", "pitch", 62, 0, V::Num128, 64, 64, Lime, 9, 18, 40, 17, 29},
    {"DragTweak94", "decay", 68, 0, V::Num128, 64, 64, Lime, 11, 44, 40, 19, 55},
    {"DragTweak95", "level", 67, 1, V::Num128, 127, 127, Lime, 51, 44, 40, 60, 55},
    {"DragTweak96", "pan", 61, 0, V::Num128, 64, 64, Lime, 91, 44, 40, 99, 55},
    {"DragTweak97", "Motion Seq Type", 69, 0, V::MotionEr1, 0, 0, Lime, 90, 18, 56, 77, 29},
    {"DragTweak98", "low", 60, 0, V::Num128, 64, 64, Lime, 131, 44, 40, 143, 55},
};
static_assert(std::size(er1crashFields) == 6);

// No pitch row, so LSB 82 is unused. Decay picks from 64 entries, whose indexes end at 63, unlike
// the 128-entry decay of the other ER-1 groups.
constexpr FieldDef er1a1Fields[] = {
    {"DragTweak100", "decay", 88, 0, V::Num64, 64, 63, Lime, 11, 44, 40, 19, 55},
    {"DragTweak101", "level", 87, 1, V::Num128, 127, 127, Lime, 51, 44, 40, 59, 55},
    {"DragTweak102", "pan", 81, 0, V::Num128, 64, 64, Lime, 91, 44, 40, 99, 55},
    {"DragTweak103", "Motion Seq Type", 89, 0, V::MotionEr1, 0, 0, Lime, 87, 18, 60, 77, 29},
    {"DragTweak104", "low", 80, 0, V::Num128, 64, 64, Lime, 131, 44, 40, 143, 55},
};
static_assert(std::size(er1a1Fields) == 5);

// The audio in 1 rows with each LSB 10 higher; 92 is unused for the same reason as 82.
constexpr FieldDef er1a2Fields[] = {
    {"DragTweak106", "decay", 98, 0, V::Num64, 64, 63, Lime, 11, 44, 40, 19, 55},
    {"DragTweak107", "level", 97, 1, V::Num128, 127, 127, Lime, 51, 44, 40, 59, 55},
    {"DragTweak108", "pan", 91, 0, V::Num128, 64, 64, Lime, 91, 44, 40, 99, 55},
    {"DragTweak109", "Motion Seq Type", 99, 0, V::MotionEr1, 0, 0, Lime, 86, 18, 61, 77, 29},
    {"DragTweak110", "low", 90, 0, V::Num128, 64, 64, Lime, 131, 44, 40, 143, 55},
};
static_assert(std::size(er1a2Fields) == 5);

// LSBs 100 to 107 leave the last-digit pattern: 107 is the delay type, not a level. Accent Level
// carries the keep mark like the level fields. The two inputs have 101 entries, so their indexes
// run from 0 to 100.
constexpr FieldDef er1efxFields[] = {
    {"DragTweak99", "delay dpt", 100, 0, V::Num128, 0, 0, Lime, 11, 17, 40, 10, 28},
    {"DragTweak105", "delay time", 101, 0, V::Num128, 64, 0, Lime, 65, 17, 40, 62, 28},
    {"DragTweak111", "Ring synth1-2", 102, 0, V::OffOn, 0, 0, Lime, 187, 17, 40, 176, 28},
    {"DragTweak112", "Ring synth4-audioIn", 103, 0, V::OffOn, 0, 0, Lime, 277, 17, 40, 250, 28},
    {"DragTweak113", "Input 1", 104, 0, V::Num101, 0, 0, Lime, 11, 42, 40, 14, 53},
    {"DragTweak114", "Input 2", 105, 0, V::Num101, 0, 0, Lime, 65, 42, 40, 68, 53},
    {"DragTweak115", "Accent Level", 106, 1, V::Num128, 64, 0, Lime, 128, 42, 40, 118, 53},
    {"DragTweak116", "delay type", 107, 0, V::DelayType, 0, 0, Lime, 118, 17, 40, 115, 28},
};
static_assert(std::size(er1efxFields) == 8);
using C = ChannelBox;

// Each row ties a group to its field array, which has static storage and so outlives any use of
// the table. The eleven ER-1 groups share one channel box and one MSB, so their LSBs must differ
// across all of them, not just within a group.
constexpr GroupDef Groups[] = {
    {"ea1part1", "EA-1 Part 1", 1, 0, 26, 289, 133, C::Ea1Part1, MsbEa1, ea1part1Fields},
    {"ea1part2", "EA-1 Part 2", 2, 289, 26, 289, 133, C::Ea1Part2, MsbEa1, ea1part2Fields},
    {"er1synth1", "ER-1 Synth 1", 3, 0, 159, 176, 121, C::Er1, MsbEr1, er1synth1Fields},
    {"er1synth2", "ER-1 Synth 2", 4, 176, 159, 176, 121, C::Er1, MsbEr1, er1synth2Fields},
    {"er1synth3", "ER-1 Synth 3", 5, 352, 159, 176, 121, C::Er1, MsbEr1, er1synth3Fields},
    {"er1synth4", "ER-1 Synth 4", 6, 528, 159, 176, 121, C::Er1, MsbEr1, er1synth4Fields},
    {"er1ch", "ER-1 Close Hihat", 7, 0, 280, 176, 75, C::Er1, MsbEr1, er1chFields},
    {"er1oh", "ER-1 Open Hihat", 8, 176, 280, 176, 75, C::Er1, MsbEr1, er1ohFields},
    {"er1clap", "ER-1 Clap", 9, 352, 280, 176, 75, C::Er1, MsbEr1, er1clapFields},
    {"er1crash", "ER-1 Crash", 10, 528, 280, 176, 75, C::Er1, MsbEr1, er1crashFields},
    {"er1a1", "ER-1 Audio In 1", 11, 0, 355, 176, 75, C::Er1, MsbEr1, er1a1Fields},
    {"er1a2", "ER-1 Audio In 2", 12, 176, 355, 176, 75, C::Er1, MsbEr1, er1a2Fields},
    {"er1efx", "ER-1 EFX", 13, 352, 355, 352, 75, C::Er1, MsbEr1, er1efxFields},
};

// Usable at compile time, so the sum can feed the assertion below.
constexpr int countFields() {
    int n = 0;
    for (const auto& g : Groups)
        n += static_cast<int>(g.fields.size());
    return n;
}
// The groups hold 2 x 17, 4 x 10, 4 x 6, 2 x 5 and 8 fields, 116 in all. A field array that no
// group refers to would pass its own count but fail here.
static_assert(countFields() == FieldCount);

// Compares every field with every other across all groups, at compile time only. Comparing object
// addresses keeps a field from clashing with itself. LSB 0 may occur in both EA-1 part 1 and ER-1
// synth 1 because their MSBs differ. The channel box is left out, so two groups with the same MSB
// need distinct LSBs even on different channels.
constexpr bool addressesDistinct() {
    for (const auto& a : Groups)
        for (const auto& f : a.fields)
            for (const auto& b : Groups)
                for (const auto& h : b.fields)
                    if (&f != &h && a.msb == b.msb && f.lsb == h.lsb)
                        return false;
    return true;
}
static_assert(addressesDistinct());

// An LSB travels as the data byte of a controller message, and MIDI data bytes hold 0 to 127. The
// MSB is not tested here.
constexpr bool addressesSevenBit() {
    for (const auto& g : Groups)
        for (const auto& f : g.fields)
            if (f.lsb < 0 || f.lsb > 127)
                return false;
    return true;
}
static_assert(addressesSevenBit());

// The texts "0" to N-1, where the index equals the number shown. Each N has its own pair of
// arrays, built on the first call and kept for the rest of the program.
template <int N> const std::array<std::string_view, N>& numbers() {
    // Owns the characters. It is const and static, so the views below stay valid.
    static const std::array<std::string, N> texts = [] {
        std::array<std::string, N> t;
        for (int i = 0; i < N; ++i)
            t[i] = std::to_string(i);
        return t;
    }();
    // Made from the finished static array, not inside the first lambda: a short string may keep
    // its characters within the object itself, so views into the lambda's local array could
    // dangle.
    static const std::array<std::string_view, N> views = [] {
        std::array<std::string_view, N> v;
        for (int i = 0; i < N; ++i)
            v[i] = texts[i];
        return v;
    }();
    return views;
}

// In each of these lists a text's place is its entry number, so reordering one changes what a
// stored entry means. With two entries, Mutation's reach is 0 at Slight and Some, as (2 x 15 + 50)
// / 100 is 0, and 1 at Much.
constexpr std::string_view OffOnTexts[] = {"off", "on"};
constexpr std::string_view Osc2Texts[] = {"saw", "square", "tri"};
// The first three entries match the osc2 list; audioin is extra, so entry 3 exists for osc 1
// alone.
constexpr std::string_view Osc1Texts[] = {"saw", "square", "tri", "audioin"};
constexpr std::string_view OscModeTexts[] = {"off", "ring", "sync", "deci"};
constexpr std::string_view MotionEa1Texts[] = {"off", "smooth", "trig/hold"};
// Differs from the EA-1 list only in the spelling of entry 2, which callers receive exactly as
// written.
constexpr std::string_view MotionEr1Texts[] = {"off", "smooth", "trighold"};
constexpr std::string_view SinTriTexts[] = {"sin", "tri"};
// Qt shows a doubled ampersand as a single one where an ampersand marks a shortcut letter. The
// table hands out the doubled form, so text drawn without that rule shows both.
constexpr std::string_view ModTypeTexts[] = {"saw", "square", "tri", "S&&H", "noise", "env"};
constexpr std::string_view DelayTypeTexts[] = {"off", "motSeq", "tempoDl"};

} // namespace

// Passes the list's length, not its last index, so the limit follows the list: 64 for a Num64
// field and 2 for an off/on one.
int layoutValue(const FieldDef& field) {
    return DragStep::Clamp(field.position, static_cast<int>(items(field.values).size()));
}

QString itemText(ValueList list, int index) {
    const auto texts = items(list);
    // The sign is tested before the cast to an unsigned index, where -1 would become a huge
    // number. An empty list fails the second test for every index, so the element access is never
    // reached.
    if (index < 0 || index >= static_cast<int>(texts.size()))
        return {};
    return Text(texts[std::size_t(index)]);
}

// Refers to the static table itself without a copy, so the result stays valid for the whole
// program.
std::span<const GroupDef> groups() {
    return Groups;
}

// Each case returns a view of static data, so callers may keep the span. This relies on numbers()
// returning a reference: a span over an array returned by value would dangle.
std::span<const std::string_view> items(ValueList list) {
    // Without a default case, a compiler that checks enum switches can point out a list added to
    // the enum but not here.
    switch (list) {
    case V::Num128:
        return numbers<128>();
    case V::Num64:
        return numbers<64>();
    case V::Num101:
        return numbers<101>();
    case V::OffOn:
        return OffOnTexts;
    case V::Osc2Wave:
        return Osc2Texts;
    case V::Osc1Wave:
        return Osc1Texts;
    case V::OscMode:
        return OscModeTexts;
    case V::MotionEa1:
        return MotionEa1Texts;
    case V::MotionEr1:
        return MotionEr1Texts;
    case V::SinTri:
        return SinTriTexts;
    case V::ModType:
        return ModTypeTexts;
    case V::DelayType:
        return DelayTypeTexts;
    }
    // A value outside the enum gives an empty span, which itemText turns into an empty string.
    return {};
}

} // namespace ParameterMap
