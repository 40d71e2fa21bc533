/*
 * Pins down the form's parameter map: its groups and fields, their NRPN addresses, value lists,
 * starting values, geometry, colours and labels. SetUp starts a form for each test, which then
 * compares it with tables of literal values. The Groups table follows the form's own group order,
 * and the lists in a row follow child order, so one index ties a label, a field number and an LSB
 * together. Other tests reach the same fields through AllFields, Lookup and their names, so adding
 * or moving a field means changing several tables together.
 */
#include "support/FormFixture.h"

#include <QLabel>

#include <set>
#include <string>
#include <utility>

namespace {

// Gives the texts "0" to count - 1, so numbers(101) ends at "100".
QStringList numbers(int count) {
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QString::number(i));
    return items;
}

QStringList split(const char* words) {
    return QString::fromLatin1(words).split(QLatin1Char(','));
}

class FormMap : public FormFixture {
protected:
    // The base SetUp has to run before start(), as the fixture is prepared there. With the form
    // started here, the test bodies can use `form` at once.
    void SetUp() override {
        FormFixture::SetUp();
        start(false);
    }

    // The field's label texts of a group, in child order.
    static QStringList labelsOf(const TParamGroup* g) {
        QStringList texts;
        // Limited to direct children, so that labels nested inside another child widget could not
        // slip into the list and shift its order.
        for (const QLabel* label : g->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            texts.append(label->text());
        return texts;
    }
};

const QColor Silver(192, 192, 192);
const QColor Lime(0, 255, 0);
const QColor Red(255, 0, 0);
const QColor Aqua(0, 255, 255);
const QColor Yellow(255, 255, 0);
const QColor Orange(255, 170, 0);

// Child order is not LSB order: "osc2" stands before "osc 1" but has LSB 4 against 3. The
// spellings are compared exactly, including the uneven spaces and capitals.
const char* const Ea1Labels = "Porta,osc Bal,osc2,osc 1,level,distortion,osc mode,osc 2 pitch,"
                              "cutoff,Q,Decay,EG,chorus time,chorus dpt,delay dpt,delay time,"
                              "Motion Seq Type";
// The synth and drum groups share the endings of their lists, and the audio groups share "decay"
// onwards with the drums. The lists must keep as many entries as the groups have fields.
const char* const SynthLabels =
    "pitch,mod dpt,mod speed,wave,mod type,decay,level,pan,Motion Seq Type,low";
const char* const DrumLabels = "pitch,decay,level,pan,Motion Seq Type,low";
const char* const AudioLabels = "decay,level,pan,Motion Seq Type,low";
const char* const EfxLabels = "delay dpt,delay time,Ring synth1-2,Ring synth4-audioIn,Input 1,"
                              "Input 2,Accent Level,delay type";

// One row describes a group. `fieldNumbers` and `lsbs` are read with the same index, so a row
// needs both at equal length; the test checks the number of fields against `fieldNumbers` alone.
struct GroupCase {
    const char* name;
    const char* caption;
    int tag;
    QRect geometry;
    int msb;
    const char* labels;
    std::vector<int> fieldNumbers; // DragTweakN, in child order
    std::vector<int> lsbs;         // in child order
};

// Outside the EFX group, the last digit of an ER-1 LSB tells the parameter: 2 pitch, 8 decay, 7
// level, 1 pan, 9 Motion Seq Type, 0 low. Level is thus 27 in Synth 3 and 87 in Audio In 1. EFX
// runs from 100 to 107, and EA-1 Part 2 is Part 1 plus 32. Field numbers follow no such rule:
// DragTweak40 and DragTweak45 are in Synth 2, while DragTweak46 is in Synth 1.
const GroupCase Groups[] = {
    {"ea1part1",
     "EA-1 Part 1",
     1,
     {0, 26, 289, 133},
     3,
     Ea1Labels,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
     {0, 1, 4, 3, 7, 6, 5, 2, 8, 9, 11, 10, 15, 14, 12, 13, 16}},
    {"ea1part2",
     "EA-1 Part 2",
     2,
     {289, 26, 289, 133},
     3,
     Ea1Labels,
     {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34},
     {32, 33, 36, 35, 39, 38, 37, 34, 40, 41, 43, 42, 47, 46, 44, 45, 48}},
    {"er1synth1",
     "ER-1 Synth 1",
     3,
     {0, 159, 176, 121},
     2,
     SynthLabels,
     {35, 36, 37, 38, 39, 41, 42, 43, 44, 46},
     {2, 6, 5, 3, 4, 8, 7, 1, 9, 0}},
    {"er1synth2",
     "ER-1 Synth 2",
     4,
     {176, 159, 176, 121},
     2,
     SynthLabels,
     {40, 45, 47, 48, 49, 50, 51, 52, 53, 54},
     {12, 16, 15, 13, 14, 18, 17, 11, 19, 10}},
    {"er1synth3",
     "ER-1 Synth 3",
     5,
     {352, 159, 176, 121},
     2,
     SynthLabels,
     {55, 56, 57, 58, 59, 60, 61, 62, 63, 64},
     {22, 26, 25, 23, 24, 28, 27, 21, 29, 20}},
    {"er1synth4",
     "ER-1 Synth 4",
     6,
     {528, 159, 176, 121},
     2,
     SynthLabels,
     {65, 66, 67, 68, 69, 70, 71, 72, 73, 74},
     {32, 36, 35, 33, 34, 38, 37, 31, 39, 30}},
    {"er1ch",
     "ER-1 Close Hihat",
     7,
     {0, 280, 176, 75},
     2,
     DrumLabels,
     {75, 80, 81, 82, 83, 84},
     {42, 48, 47, 41, 49, 40}},
    {"er1oh",
     "ER-1 Open Hihat",
     8,
     {176, 280, 176, 75},
     2,
     DrumLabels,
     {76, 77, 78, 79, 85, 86},
     {52, 58, 57, 51, 59, 50}},
    {"er1clap",
     "ER-1 Clap",
     9,
     {352, 280, 176, 75},
     2,
     DrumLabels,
     {87, 88, 89, 90, 91, 92},
     {72, 78, 77, 71, 79, 70}},
    {"er1crash",
     "ER-1 Crash",
     10,
     {528, 280, 176, 75},
     2,
     DrumLabels,
     {93, 94, 95, 96, 97, 98},
     {62, 68, 67, 61, 69, 60}},
    {"er1a1",
     "ER-1 Audio In 1",
     11,
     {0, 355, 176, 75},
     2,
     AudioLabels,
     {100, 101, 102, 103, 104},
     {88, 87, 81, 89, 80}},
    {"er1a2",
     "ER-1 Audio In 2",
     12,
     {176, 355, 176, 75},
     2,
     AudioLabels,
     {106, 107, 108, 109, 110},
     {98, 97, 91, 99, 90}},
    {"er1efx",
     "ER-1 EFX",
     13,
     {352, 355, 352, 75},
     2,
     EfxLabels,
     {99, 105, 111, 112, 113, 114, 115, 116},
     {100, 101, 102, 103, 104, 105, 106, 107}},
};

TEST_F(FormMap, ThirteenGroupsHoldTheirFieldsInChildOrder) {
    // An assertion rather than an expectation, because the loop below indexes form->Groups by the
    // rows of the table.
    ASSERT_EQ(form->Groups.size(), std::size(Groups));
    for (std::size_t i = 0; i < std::size(Groups); ++i) {
        const GroupCase& c = Groups[i];
        SCOPED_TRACE(c.name);
        const TParamGroup* g = form->Groups[i];
        EXPECT_EQ(g->objectName(), c.name);
        EXPECT_EQ(g->title(), c.caption);
        EXPECT_EQ(g->Tag, c.tag);
        EXPECT_EQ(g->geometry(), c.geometry);
        EXPECT_EQ(labelsOf(g), split(c.labels));
        // Stops the test before a group with too many fields could index past the end of the row's
        // lists.
        ASSERT_EQ(g->Fields.size(), c.fieldNumbers.size());
        for (std::size_t k = 0; k < g->Fields.size(); ++k) {
            const TDragTweak* f = g->Fields[k];
            EXPECT_EQ(f->objectName(), QStringLiteral("DragTweak%1").arg(c.fieldNumbers[k]));
            EXPECT_EQ(f->parentWidget(), g);
            EXPECT_EQ(f->Tag1, c.msb) << f->objectName().toStdString();
            EXPECT_EQ(f->Tag, c.lsbs[k]) << f->objectName().toStdString();
        }
    }
}

// The set of (MSB, LSB) pairs drops duplicates, so a size of 116 proves that no two fields share
// an address. The 34 fields at MSB 3 are the two EA-1 parts with 17 each.
TEST_F(FormMap, HundredSixteenFieldsAtDistinctAddressesWithFifteenLeftAloneByRandom) {
    EXPECT_EQ(form->AllFields.size(), 116u);
    EXPECT_EQ(form->findChildren<TDragTweak*>().size(), 116);
    std::set<std::pair<int, int>> addresses;
    std::set<QString> keptByRandom;
    int ea1 = 0;
    for (const TDragTweak* f : form->AllFields) {
        addresses.insert({f->Tag1, f->Tag});
        ea1 += f->Tag1 == 3;
        if (f->Tag5 == 1)
            keptByRandom.insert(f->objectName());
        else
            EXPECT_EQ(f->Tag5, 0) << f->objectName().toStdString();
    }
    EXPECT_EQ(addresses.size(), 116u);
    EXPECT_EQ(ea1, 34);
    // These are the two Porta fields, the level fields of both EA-1 parts and of the ten ER-1
    // groups before EFX, and the Accent Level.
    const std::set<QString> expected = {
        "DragTweak1",  "DragTweak5",  "DragTweak18",  "DragTweak22",  "DragTweak42",
        "DragTweak51", "DragTweak61", "DragTweak71",  "DragTweak81",  "DragTweak78",
        "DragTweak89", "DragTweak95", "DragTweak101", "DragTweak107", "DragTweak115"};
    EXPECT_EQ(keptByRandom, expected);
}

// Addresses without a field must give null and not a neighbour. The gaps are real ones: a drum
// block leaves four of its ten LSBs unused, such as 43, and 17 to 31 lie between the EA-1 parts.
TEST_F(FormMap, AddressLookupFindsTheFieldOrNothing) {
    const struct {
        int msb, lsb;
        const char* field; // nullptr: no field
    } cases[] = {
        {3, 32, "DragTweak18"}, // EA-1 Part 2 "Porta"
        {3, 16, "DragTweak17"}, // EA-1 Part 1 "Motion Seq Type"
        {3, 0, "DragTweak1"},    {3, 48, "DragTweak34"},
        {2, 60, "DragTweak98"}, // Crash "low": its block comes before the Clap's
        {2, 70, "DragTweak92"}, // Clap "low"
        {2, 0, "DragTweak46"},   {2, 107, "DragTweak116"},
        {2, 99, "DragTweak109"}, {2, 43, nullptr},
        {2, 82, nullptr},        {2, 108, nullptr},
        {3, 17, nullptr},        {3, 31, nullptr},
        {3, 49, nullptr},        {3, 127, nullptr},
        {2, 127, nullptr},       {0, 0, nullptr},
        {1, 5, nullptr},         {4, 0, nullptr},
        {99, 98, nullptr},       {-1, 0, nullptr},
        {2, -1, nullptr},        {3, -1, nullptr},
        {2, 128, nullptr},       {3, 128, nullptr},
        {3, 160, nullptr},
    };
    // The LSB needs a range check of its own. In a flat table with 128 places per MSB, (2, 128)
    // would land on (3, 0), which is a field, and cutting (3, 160) to seven bits would give (3,
    // 32), another one.
    for (const auto& c : cases) {
        const TDragTweak* found = form->Lookup(c.msb, c.lsb);
        const QString name = found ? found->objectName() : QStringLiteral("none");
        EXPECT_EQ(name, c.field ? c.field : "none") << "(" << c.msb << ", " << c.lsb << ")";
    }

    // Every field is found at its own address, and nothing else is in the table.
    int filled = 0;
    // Counts the occupied places among the 256 addresses of both MSBs. With 116 of them filled and
    // each field found at its own address, the table and the fields match one to one.
    for (int msb = 2; msb <= 3; ++msb)
        for (int lsb = 0; lsb < 128; ++lsb)
            filled += form->Lookup(msb, lsb) != nullptr;
    EXPECT_EQ(filled, 116);
    for (TDragTweak* f : form->AllFields)
        EXPECT_EQ(form->Lookup(f->Tag1, f->Tag), f) << f->objectName().toStdString();
}

// The value shown at the start and PositionDefault are separate settings: Synth 1 mod dpt starts
// at 75 with a default of 64. A default may also lie outside the list, as with the 64 entries of
// Audio In decay, where position 63 is the last.
TEST_F(FormMap, StartValuesAndResetDefaults) {
    const struct {
        const char* field;
        int count;
        int positionDefault;
        const char* shown;
    } cases[] = {
        {"DragTweak2", 128, 64, "0"}, // osc Bal starts below its default
        {"DragTweak19", 128, 64, "0"},   {"DragTweak36", 128, 64, "75"}, // Synth 1 mod dpt
        {"DragTweak37", 128, 64, "75"},                                  // Synth 1 mod speed
        {"DragTweak45", 128, 64, "64"},                                  // Synth 2 mod dpt
        {"DragTweak105", 128, 64, "0"},                                  // EFX delay time
        {"DragTweak115", 128, 64, "0"},                                  // Accent Level
        {"DragTweak100", 64, 64, "63"}, // Audio In decay: default one past the list
        {"DragTweak106", 64, 64, "63"},  {"DragTweak1", 128, 25, "25"},
        {"DragTweak15", 128, 25, "25"},  {"DragTweak16", 128, 75, "75"},
        {"DragTweak35", 128, 2, "2"},   // Synth 1 pitch
        {"DragTweak40", 128, 64, "64"}, // Synth 2 pitch
        {"DragTweak5", 128, 127, "127"}, {"DragTweak9", 128, 100, "100"},
        {"DragTweak113", 101, 0, "0"},   {"DragTweak17", 3, 0, "off"},
        {"DragTweak38", 2, 0, "sin"},    {"DragTweak116", 3, 0, "off"},
        {"DragTweak4", 4, 0, "saw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const TDragTweak* f = field(c.field);
        // Ends the test on a mistyped name, since the next lines use the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Items().size(), c.count);
        EXPECT_EQ(f->PositionDefault, c.positionDefault);
        EXPECT_EQ(f->Caption(), c.shown);
    }
}

// The list keeps "S&&H" with the ampersand doubled, and DisplayText gives it back as "S&H". The
// Motion Seq Type texts differ by instrument: "trig/hold" on the EA-1 and "trighold" on the ER-1.
TEST_F(FormMap, ValueListsHoldTheirTextsInOrder) {
    const QStringList modType = split("saw,square,tri,S&&H,noise,env");
    for (const char* name : {"DragTweak39", "DragTweak49", "DragTweak59", "DragTweak69"}) {
        TDragTweak* f = field(name);
        EXPECT_EQ(f->Items(), modType) << name;
        f->SetPosition(3);
        EXPECT_EQ(f->DisplayText(), "S&H") << name;
    }
    const struct {
        const char* field;
        QStringList items;
    } cases[] = {
        {"DragTweak3", split("saw,square,tri")},
        {"DragTweak4", split("saw,square,tri,audioin")},
        {"DragTweak7", split("off,ring,sync,deci")},
        {"DragTweak6", split("off,on")},
        {"DragTweak112", split("off,on")},
        {"DragTweak17", split("off,smooth,trig/hold")},
        {"DragTweak34", split("off,smooth,trig/hold")},
        {"DragTweak44", split("off,smooth,trighold")},
        {"DragTweak109", split("off,smooth,trighold")},
        {"DragTweak68", split("sin,tri")},
        {"DragTweak116", split("off,motSeq,tempoDl")},
        {"DragTweak9", numbers(128)},
        {"DragTweak100", numbers(64)},
        {"DragTweak114", numbers(101)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field(c.field)->Items(), c.items) << c.field;

    // The two-entry fields, which go out as 0 or 127.
    std::set<QString> twoEntries;
    for (const TDragTweak* f : form->AllFields)
        if (f->Items().size() == 2)
            twoEntries.insert(f->objectName());
    // Both distortion fields, the two Ring fields of EFX and the four synth waves. A list that
    // gains a third entry leaves this set, and its field would then send plain positions.
    const std::set<QString> expected = {"DragTweak6",   "DragTweak23", "DragTweak111",
                                        "DragTweak112", "DragTweak38", "DragTweak48",
                                        "DragTweak58",  "DragTweak68"};
    EXPECT_EQ(twoEntries, expected);
}

// Checks that the fields agree in everything but place, width and colour. The wide ones are
// collected first and compared as a set, so the failure message shows all the names that differ.
TEST_F(FormMap, FieldsLookAndBehaveAlike) {
    std::set<QString> wide;
    for (const TDragTweak* f : form->AllFields) {
        SCOPED_TRACE(f->objectName().toStdString());
        EXPECT_EQ(f->height(), 13);
        if (f->width() != 40)
            wide.insert(f->objectName());
        EXPECT_EQ(f->Color(), QColor(Qt::black));
        EXPECT_EQ(f->font().pixelSize(), 9);
        EXPECT_EQ(f->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(f->AllowLoop);
        EXPECT_TRUE(f->AllowReset);
        EXPECT_EQ(f->IncrementValue, 1);
        EXPECT_EQ(f->CtrlNoHEX(), "$00");
        EXPECT_EQ(f->Tag2 + f->Tag3 + f->Tag4, 0);
        EXPECT_TRUE(f->OnMouseMove);
        EXPECT_TRUE(f->OnMouseUp);
    }
    // Only the "Motion Seq Type" fields differ in width.
    std::set<QString> motion;
    // Twelve numbers, one for each group except EFX, which has no such field.
    for (int n : {17, 34, 44, 53, 63, 73, 83, 85, 91, 97, 103, 109})
        motion.insert(QStringLiteral("DragTweak%1").arg(n));
    EXPECT_EQ(wide, motion);

    // Positions are relative to the group, so DragTweak1 and DragTweak18 have the same one.
    // Matching fields need not agree to the pixel: DragTweak17 starts at x 8 and DragTweak34 at x
    // 7.
    const struct {
        const char* field;
        QRect geometry;
        QColor colour;
    } cases[] = {
        {"DragTweak17", {8, 74, 59, 13}, Yellow},   {"DragTweak34", {7, 74, 60, 13}, Yellow},
        {"DragTweak44", {9, 103, 51, 13}, Lime},    {"DragTweak63", {10, 103, 48, 13}, Lime},
        {"DragTweak83", {89, 18, 56, 13}, Lime},    {"DragTweak109", {86, 18, 61, 13}, Lime},
        {"DragTweak1", {7, 27, 40, 13}, Silver},    {"DragTweak18", {7, 27, 40, 13}, Silver},
        {"DragTweak2", {93, 17, 40, 13}, Lime},     {"DragTweak5", {234, 73, 40, 13}, Red},
        {"DragTweak6", {194, 73, 40, 13}, Red},     {"DragTweak9", {194, 17, 40, 13}, Aqua},
        {"DragTweak11", {234, 41, 40, 13}, Aqua},   {"DragTweak13", {230, 101, 40, 13}, Orange},
        {"DragTweak15", {18, 101, 40, 13}, Orange}, {"DragTweak112", {277, 17, 40, 13}, Lime},
        {"DragTweak116", {118, 17, 40, 13}, Lime},  {"DragTweak98", {131, 44, 40, 13}, Lime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const TDragTweak* f = field(c.field);
        EXPECT_EQ(f->geometry(), c.geometry);
        EXPECT_EQ(f->palette().color(QPalette::WindowText), c.colour);
    }
}

// A label under its field starts 11 pixels below the field's top: Porta at y 27 has its label at y
// 38. Beside a field, it keeps the field's top and starts 4 pixels past its right edge:
// DragTweak17 ends at 8 + 59 = 67 and its label starts at 71. In the Close Hihat group the Motion
// Seq Type label is of the first kind, 18 + 11 = 29.
TEST_F(FormMap, LabelsStandUnderTheirFieldsOrBesideTheMotionSequenceFields) {
    const struct {
        const char* group;
        const char* text;
        QPoint at;
    } cases[] = {
        {"ea1part1", "Porta", {13, 38}},
        {"ea1part1", "Motion Seq Type", {71, 74}},
        {"er1synth1", "Motion Seq Type", {64, 103}},
        {"er1synth1", "low", {140, 85}},
        {"er1ch", "Motion Seq Type", {77, 29}},
        {"er1efx", "Ring synth4-audioIn", {250, 28}},
        {"er1crash", "level", {60, 55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.text);
        const QLabel* found = nullptr;
        // Texts such as "level" occur in several groups, so the search stays within the group
        // named by the case.
        for (const QLabel* l : group(c.group)->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->text() == c.text)
                found = l;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->pos(), c.at);
    }
}

} // namespace
