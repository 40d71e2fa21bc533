#pragma once

#include "core/PatchLibrary.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QSortFilterProxyModel>

#include <optional>
#include <vector>

// The patches of the library as a table: name, kind and preview, in the name list's order
// (alphabetical, letter case ignored). One model serves the main window's name box and the
// library window. It keeps the file's bytes and where each name and value stands in them, so
// a large library takes little more memory than its file; a name or a preview is made when a
// row is shown. Editing a name does not change the table: it asks for the rename
// (renameRequested), and the table follows once the file has it.
class PatchListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, KindColumn, PreviewColumn, ColumnCount };
    enum Role { KindRole = Qt::UserRole + 1, ValueRole };

    // The patches of a file, read and sorted. Made by Parse on any thread (it touches no
    // object), taken by setContents on the model's own.
    class Contents {
    public:
        const QByteArray& file() const { return file_; }

    private:
        friend class PatchListModel;
        struct Row {
            qint32 nameAt, nameLength, valueAt, valueLength;
            PatchLibrary::Kind kind;
        };
        QByteArray file_;
        std::vector<Row> rows_;
        // The names in row order, letter case folded, one after another: what the filter
        // searches. A row's folded name starts where the lengths of the rows before it end.
        QByteArray folded_;
        std::vector<qint32> foldedAt_;
    };

    explicit PatchListModel(QObject* parent = nullptr);

    static Contents Parse(const QByteArray& bytes);
    void setContents(Contents contents);
    // Takes the patches of the file's bytes.
    void setFile(const QByteArray& bytes) { setContents(Parse(bytes)); }
    // The bytes the table was read from.
    const QByteArray& file() const { return contents_.file_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    PatchLibrary::Patch patch(int row) const { return {name(row), value(row)}; }
    QString name(int row) const;
    QString value(int row) const;
    PatchLibrary::Kind kind(int row) const {
        return contents_.rows_[static_cast<std::size_t>(row)].kind;
    }
    // The row of the name (letter case ignored), -1 when there is none.
    int rowOf(const QString& name) const;

    // `text` with its letter case folded as the names are for the search; nothing when no name
    // can hold it (a character the file's names cannot have).
    static std::optional<QByteArray> FoldedForSearch(const QString& text);
    // Whether the row's name holds `folded` (from FoldedForSearch).
    bool nameHolds(int row, QByteArrayView folded) const;

signals:
    void renameRequested(const QString& from, const QString& to);
    // Around each new reading of the file: the views keep their choice of names across it.
    void contentsAboutToChange();
    void contentsChanged();

private:
    Contents contents_;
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
    void refilter();

    QString text_;
    std::optional<QByteArray> folded_; // the text as searched; none: nothing matches
    std::optional<PatchLibrary::Kind> kind_;
};
