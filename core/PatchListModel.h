#pragma once

#include "core/PatchLibrary.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QSortFilterProxyModel>

#include <optional>
#include <vector>

// The patches of the library as a table: name, kind and preview, in the name list's order
// (alphabetical, letter case ignored). The preview is made when a row is shown, so a large
// library reads quickly. Editing a name does not change the table: it asks for the rename
// (renameRequested), and the table follows once the file has it.
class PatchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, KindColumn, PreviewColumn, ColumnCount };
    enum Role { KindRole = Qt::UserRole + 1, ValueRole };

    explicit PatchListModel(QObject* parent = nullptr);

    // Takes the patches of the file's bytes.
    void setFile(const QByteArray& bytes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const PatchLibrary::Patch& patch(int row) const {
        return rows_[static_cast<std::size_t>(row)].patch;
    }
    PatchLibrary::Kind kind(int row) const { return rows_[static_cast<std::size_t>(row)].kind; }
    // The row of the name (letter case ignored), -1 when there is none.
    int rowOf(const QString& name) const;

signals:
    void renameRequested(const QString& from, const QString& to);

private:
    struct Row {
        PatchLibrary::Patch patch;
        PatchLibrary::Kind kind;
    };
    std::vector<Row> rows_;
};

// The rows whose name holds the filter text (letter case ignored) and, when one is chosen,
// whose kind is the chosen one.
class PatchFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PatchFilterModel(QObject* parent = nullptr);

    void setNameFilter(const QString& text);
    void setKindFilter(std::optional<PatchLibrary::Kind> kind);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString text_;
    std::optional<PatchLibrary::Kind> kind_;
};
