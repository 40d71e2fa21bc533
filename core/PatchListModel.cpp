/*
 * Presents a library's patches as a sorted table and filters it by name and kind. Parse touches no
 * member of the model: it builds a Contents of row offsets into the file's bytes, one row a name,
 * with a folded copy of the names for searching, and setContents swaps that in. Cell texts are
 * decoded from the bytes when asked for. A name edited in the table is passed on as a signal and
 * not stored. PatchFilterModel folds its search text to match the folded names and tests row by
 * row.
 */
#include "PatchListModel.h"

#include "core/IniFile.h"
#include "core/LibraryStore.h"
#include "core/PatchNameOrder.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr const char* Headers[] = {"Name", "Kind", "Values"};

// The file's names are Latin-1. The order compares them character by character by their
// case-folded code, as the name list's order (a case-insensitive compare) does: the same
// codes, taken once from Qt for the 256 characters.
const std::array<char16_t, 256>& OrderCodes() {
    static const std::array<char16_t, 256> codes = [] {
        std::array<char16_t, 256> c{};
        for (int i = 0; i < 256; ++i)
            c[static_cast<std::size_t>(i)] =
                QChar(static_cast<char16_t>(i)).toCaseFolded().unicode();
        return c;
    }();
    return codes;
}

// The search folds a name to one byte a character: the letters A to Z and À to Þ (but ×) to
// their small forms, as the file's reader matches names. The one Latin-1 character whose
// folded form lies beyond Latin-1, µ, stays itself; FoldedForSearch maps that form back to it.
char SearchFold(char c) {
    const auto u = static_cast<unsigned char>(c);
    const bool upper = (u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7);
    return upper ? static_cast<char>(u + 0x20) : c;
}

// The first differing character decides by its order code; if one name is the start of the other,
// the shorter comes first, so "bass" stands before "bass 2".
int CompareNames(const char* a, qint32 aLength, const char* b, qint32 bLength) {
    const auto& codes = OrderCodes();
    const qint32 common = std::min(aLength, bLength);
    for (qint32 i = 0; i < common; ++i) {
        const char16_t x = codes[static_cast<unsigned char>(a[i])];
        const char16_t y = codes[static_cast<unsigned char>(b[i])];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

} // namespace

PatchListModel::PatchListModel(QObject* parent) : QAbstractTableModel(parent) {}

PatchListModel::Contents PatchListModel::Parse(const QByteArray& bytes) {
    Contents contents;
    contents.file_ = bytes;
    const char* file = bytes.constData();
    std::vector<Contents::Row> rows;
    {
        // The block frees the entry spans before the sort, since the rows now hold what is needed
        // of them. The offsets are 32 bits wide, which limits the file to less than 2 GiB.
        const auto entries = IniText::Entries(bytes, QLatin1String(LibraryStore::Section));
        rows.reserve(entries.size());
        for (const auto& e : entries) {
            const auto valueLength = static_cast<qint32>(e.valueEnd - e.valueBegin);
            rows.push_back({static_cast<qint32>(e.keyBegin),
                            static_cast<qint32>(e.keyEnd - e.keyBegin),
                            static_cast<qint32>(e.valueBegin), valueLength,
                            PatchLibrary::KindOfLength(valueLength)});
        }
    }
    using Row = Contents::Row;
    auto compare = [file](const Row& a, const Row& b) {
        return CompareNames(file + a.nameAt, a.nameLength, file + b.nameAt, b.nameLength);
    };
    // Equal names stay in file order, so that the first line of a name is the one kept.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return compare(a, b) < 0; });
    // unique drops equal neighbours, which is why it uses the comparison of the sort: "Bass" and
    // "bass" lie side by side and the first stays.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [&](const Row& a, const Row& b) { return compare(a, b) == 0; }),
               rows.end());
    rows.shrink_to_fit();

    qsizetype total = 0;
    for (const Row& row : rows)
        total += row.nameLength;
    contents.folded_.reserve(total);
    contents.foldedAt_.reserve(rows.size());
    for (const Row& row : rows) {
        // The folded names lie end to end with no separator: "ab" and "cde" start at 0 and 2. A
        // folded name has as many bytes as the name, so nameLength serves for both.
        contents.foldedAt_.push_back(static_cast<qint32>(contents.folded_.size()));
        for (qint32 i = 0; i < row.nameLength; ++i)
            contents.folded_.append(SearchFold(file[row.nameAt + i]));
    }
    contents.rows_ = std::move(rows);
    return contents;
}

// Listeners of contentsAboutToChange can still read the old rows, those of contentsChanged the new
// ones. The swap has to lie between beginResetModel and endResetModel so that views drop their
// indexes.
void PatchListModel::setContents(Contents contents) {
    emit contentsAboutToChange();
    beginResetModel();
    contents_ = std::move(contents);
    endResetModel();
    emit contentsChanged();
}

QString PatchListModel::name(int row) const {
    const auto& r = contents_.rows_[static_cast<std::size_t>(row)];
    return QString::fromLatin1(contents_.file_.constData() + r.nameAt, r.nameLength);
}

QString PatchListModel::value(int row) const {
    const auto& r = contents_.rows_[static_cast<std::size_t>(row)];
    return QString::fromLatin1(contents_.file_.constData() + r.valueAt, r.valueLength);
}

int PatchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(contents_.rows_.size());
}

int PatchListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PatchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case NameColumn:
            return name(row);
        case KindColumn:
            return PatchLibrary::KindName(kind(row));
        case PreviewColumn:
            return PatchLibrary::Preview(value(row));
        default:
            return {};
        }
    case KindRole:
        return static_cast<int>(kind(row));
    case ValueRole:
        return value(row);
    default:
        return {};
    }
}

QVariant PatchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromLatin1(Headers[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PatchListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool PatchListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != NameColumn || role != Qt::EditRole)
        return false;
    const QString from = name(index.row());
    const QString to = value.toString();
    // A rename is asked for, not made here, and the false below says the model is unchanged. The
    // comparison is exact, so changing just the letter case is a request too.
    if (to != from)
        emit renameRequested(from, to);
    return false;
}

// Binary search for the first row that does not precede the name, so PatchNamePrecedes has to
// agree with the order Parse sorted by. With rows "bass" and "lead", a search for "kick" ends at
// row 1, and the comparison after the loop turns "lead" down.
int PatchListModel::rowOf(const QString& name) const {
    int low = 0, high = rowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (PatchNamePrecedes(this->name(middle), name))
            low = middle + 1;
        else
            high = middle;
    }
    if (low == rowCount() || QString::compare(this->name(low), name, Qt::CaseInsensitive) != 0)
        return -1;
    return low;
}

std::optional<QByteArray> PatchListModel::FoldedForSearch(const QString& text) {
    QByteArray folded;
    folded.reserve(text.size());
    // Folding comes before the range test because a character beyond Latin-1 can fold into it: Ÿ
    // becomes ÿ, 0xFF. One that stays outside cannot occur in a name, so the text has no match and
    // null is returned.
    for (const QChar c : text.toCaseFolded()) {
        const char16_t u = c.unicode();
        if (u == OrderCodes()[0xB5])
            folded.append(static_cast<char>(0xB5));
        else if (u <= 0xFF)
            folded.append(SearchFold(static_cast<char>(u)));
        else
            return std::nullopt;
    }
    return folded;
}

bool PatchListModel::nameHolds(int row, QByteArrayView folded) const {
    const auto r = static_cast<std::size_t>(row);
    // The view ends with this name, so a match cannot run on into the next one in folded_. An
    // empty search text is found in every name.
    const std::string_view name(contents_.folded_.constData() + contents_.foldedAt_[r],
                                static_cast<std::size_t>(contents_.rows_[r].nameLength));
    return name.find(std::string_view(folded.data(), static_cast<std::size_t>(folded.size()))) !=
           std::string_view::npos;
}

PatchFilterModel::PatchFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
}

void PatchFilterModel::setNameFilter(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    // Folded once here, not once a row.
    folded_ = PatchListModel::FoldedForSearch(text);
    refilter();
}

void PatchFilterModel::setKindFilter(std::optional<PatchLibrary::Kind> kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    refilter();
}

void PatchFilterModel::refilter() {
    // The rows are mapped anew in one pass, told as one change of the layout. A filter that
    // tells the rows it drops and takes range by range costs a view a pass per range, which
    // for a hundred thousand names is a pause at every key.
    invalidate();
}

// The source model has to be a PatchListModel, as the cast is unchecked.
bool PatchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* source = static_cast<const PatchListModel*>(sourceModel());
    if (kind_ && source->kind(sourceRow) != *kind_)
        return false;
    if (text_.isEmpty())
        return true;
    // A folded_ without a value means the text holds a character no name can have, so no row
    // passes.
    return folded_ && source->nameHolds(sourceRow, *folded_);
}
