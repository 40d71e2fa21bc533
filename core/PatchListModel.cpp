#include "PatchListModel.h"

#include "core/PatchNameOrder.h"

#include <algorithm>

namespace {

constexpr const char* Headers[] = {"Name", "Kind", "Values"};

} // namespace

PatchListModel::PatchListModel(QObject* parent) : QAbstractTableModel(parent) {}

void PatchListModel::setFile(const QByteArray& bytes) {
    std::vector<PatchLibrary::Patch> patches = PatchLibrary::Read(bytes);
    std::vector<Row> rows;
    rows.reserve(patches.size());
    for (auto& patch : patches) {
        const PatchLibrary::Kind kind = PatchLibrary::KindOfValue(patch.value);
        rows.push_back({std::move(patch), kind});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return PatchNamePrecedes(a.patch.name, b.patch.name);
    });
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int PatchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PatchListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PatchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case NameColumn:
            return row.patch.name;
        case KindColumn:
            return PatchLibrary::KindName(row.kind);
        case PreviewColumn:
            return PatchLibrary::Preview(row.patch.value);
        default:
            return {};
        }
    case KindRole:
        return static_cast<int>(row.kind);
    case ValueRole:
        return row.patch.value;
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
    const QString from = patch(index.row()).name;
    const QString to = value.toString();
    if (to != from)
        emit renameRequested(from, to);
    return false;
}

int PatchListModel::rowOf(const QString& name) const {
    const auto at =
        std::lower_bound(rows_.begin(), rows_.end(), name, [](const Row& row, const QString& n) {
            return PatchNamePrecedes(row.patch.name, n);
        });
    if (at == rows_.end() || QString::compare(at->patch.name, name, Qt::CaseInsensitive) != 0)
        return -1;
    return static_cast<int>(at - rows_.begin());
}

PatchFilterModel::PatchFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
}

void PatchFilterModel::setNameFilter(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    invalidateFilter();
}

void PatchFilterModel::setKindFilter(std::optional<PatchLibrary::Kind> kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    invalidateFilter();
}

bool PatchFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* source = static_cast<const PatchListModel*>(sourceModel());
    if (kind_ && source->kind(sourceRow) != *kind_)
        return false;
    return text_.isEmpty() || source->patch(sourceRow).name.contains(text_, Qt::CaseInsensitive);
}
