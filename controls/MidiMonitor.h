#pragma once

#include "core/MonitorDecoder.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class Prompts;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// The lines the MIDI monitor lists, oldest first, at most MaxLines of them.
class MonitorLines : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MaxLines = 10000;
    enum Column { TimeColumn, DirectionColumn, PortColumn, BytesColumn, MeaningColumn, Columns };

    struct Line {
        qint64 microseconds; // since the monitor was opened
        MonitorDecoder::Direction direction;
        QString port;
        QString bytes; // in hex
        QString meaning;
    };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Appends the lines as one insertion, dropping the oldest beyond MaxLines.
    void Append(std::vector<Line>& lines);
    void Clear();
    // A line as text: its columns separated by tabs.
    QString Text(int row) const;

private:
    std::deque<Line> lines_;
};

// The MIDI monitor window: what goes out and comes in, with its meaning, and the load of the
// output against a DIN cable. The owner hands it the messages (Record) while it is shown and
// installs no taps while it is closed (OnShownChanged).
class MidiMonitor : public QWidget {
    Q_OBJECT
public:
    // The bytes per second a DIN MIDI cable carries.
    static constexpr int DinBytesPerSecond = 3125;
    // How often the collected messages are added to the list and the rates shown.
    static constexpr int BatchIntervalMs = 16;

    MidiMonitor(Prompts& prompts, QWidget* parent = nullptr);

    // One message seen now on `port`. Cheap: the lines are made once per batch.
    void Record(MonitorDecoder::Direction direction, const QString& port, const std::uint8_t* bytes,
                std::size_t count);

    // Told true when the window is shown and false when it is hidden or closed.
    std::function<void(bool shown)> OnShownChanged;
    // Asks for the file the lines are saved in; empty for none. A file dialog by default.
    std::function<QString()> ChooseSaveFile;

    MonitorLines& Lines() { return *lines_; }
    QTableView* View() const { return view_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* ClearButton() const { return clear_; }
    QPushButton* CopyButton() const { return copy_; }
    QPushButton* SaveButton() const { return save_; }
    QLabel* InRate() const { return inRate_; }
    QLabel* OutRate() const { return outRate_; }
    QProgressBar* OutLoad() const { return load_; }

    // Adds what was recorded since the last batch; the timer calls it once per frame.
    void TakeBatch();
    void CopyClick();
    void SaveClick();
    void ClearClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A new font (the main window's zoom) resizes the rows and columns to its text.
    void changeEvent(QEvent* event) override;

private:
    struct Recorded {
        qint64 microseconds;
        MonitorDecoder::Direction direction;
        QString port;
        std::vector<std::uint8_t> bytes;
    };
    struct RateSample {
        qint64 microseconds;
        std::size_t in, out;
    };
    void showRates(qint64 now);
    void sizeLinesToFont();

    Prompts& prompts_;
    MonitorLines* lines_;
    QTableView* view_;
    int baseTextHeight_ = 0;    // the text's height the column widths were chosen for
    bool followsNewest_ = true; // the list stands at its last line
    QPushButton* pause_;
    QPushButton* clear_;
    QPushButton* copy_;
    QPushButton* save_;
    QLabel* inRate_;
    QLabel* outRate_;
    QProgressBar* load_;
    QTimer* batchTimer_;
    QElapsedTimer clock_;
    MonitorDecoder::Decoder decoder_;
    std::vector<Recorded> recorded_;
    std::size_t bytesIn_ = 0; // since the last batch
    std::size_t bytesOut_ = 0;
    std::deque<RateSample> samples_;
    qint64 ratesShownAt_ = 0;
};
