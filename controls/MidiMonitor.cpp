/*
 * Collects MIDI messages as they pass, turns them into table lines once per timer tick, and shows
 * the byte rates and the output load. Record only counts, stamps and copies a message into
 * recorded_. TakeBatch, run by the timer while the window is shown, decodes what is waiting,
 * appends the lines to the table model in one go and adds a rate sample. The model keeps a bounded
 * queue that loses its oldest lines first, and copying and saving read their text from it. No lock
 * guards the shared buffers, so recording and batches must both run on the window's thread.
 */
#include "MidiMonitor.h"

#include "core/Prompts.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Recorded messages waiting for the next batch beyond this many: the oldest are passed over,
// as the list would drop their lines anyway.
constexpr std::size_t MaxRecorded = MonitorLines::MaxLines;
// The rates are shown over the last second, and refreshed this often.
constexpr qint64 RateWindowUs = 1'000'000;
constexpr qint64 RateRefreshUs = 250'000;
// The load bar reaches to twice a DIN cable's speed.
constexpr int LoadBarMaximum = 200;

// Two upper-case digits per byte with single spaces between: 0x90 0x3C 0x7F gives "90 3C 7F". The
// space goes in front of each byte but the first, so there is none at the end, and no bytes give
// an empty text.
QString hexOf(const std::vector<std::uint8_t>& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 3));
    static const char Digits[] = "0123456789ABCDEF";
    for (std::uint8_t b : bytes) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1Char(Digits[b >> 4]);
        text += QLatin1Char(Digits[b & 0x0F]);
    }
    return text;
}

// Seconds with three decimals, rounded: 1234567 microseconds reads "1.235".
QString timeText(qint64 microseconds) {
    return QString::number(static_cast<double>(microseconds) / 1e6, 'f', 3);
}

// The controller's messages also read "In"; portText is what tells them apart from the
// instruments' input.
QString directionText(MonitorDecoder::Direction direction) {
    return direction == MonitorDecoder::Direction::Out ? QStringLiteral("Out")
                                                       : QStringLiteral("In");
}

// The port, and for the hardware controller's input what it is: "nanoKONTROL2 (controller)".
QString portText(const MonitorLines::Line& line) {
    return line.direction == MonitorDecoder::Direction::Controller
               ? line.port + QStringLiteral(" (controller)")
               : line.port;
}

} // namespace

// ---------------------------------------------------------------- lines

int MonitorLines::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int MonitorLines::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Columns;
}

QVariant MonitorLines::data(const QModelIndex& index, int role) const {
    // The row is checked here because the deque's index operator does no check of its own.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const Line& line = lines_[std::size_t(index.row())];
    switch (index.column()) {
    case TimeColumn:
        return timeText(line.microseconds);
    case DirectionColumn:
        return directionText(line.direction);
    case PortColumn:
        return portText(line);
    case BytesColumn:
        return line.bytes;
    case MeaningColumn:
        return line.meaning;
    default:
        return {};
    }
}

QVariant MonitorLines::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // The order must match enum Column, whose values index this array; a new column needs its name
    // here, a case in data() and a field in Text().
    static const char* const Names[] = {"Time (s)", "Dir", "Port", "Bytes", "Meaning"};
    return section >= 0 && section < Columns ? QString::fromLatin1(Names[section]) : QVariant();
}

// Takes the lines over: their strings are moved out and the caller's vector comes back empty. An
// empty batch returns early, since it would announce an insertion whose last row lies before its
// first.
void MonitorLines::Append(std::vector<Line>& lines) {
    if (lines.empty())
        return;
    // Only the newest MaxLines of the batch can stay.
    if (lines.size() > std::size_t(MaxLines))
        lines.erase(lines.begin(), lines.end() - MaxLines);
    // How many old lines must go to make room. With 9990 lines held and 30 arriving, 10020 - 10000
    // gives 20, so rows 0 to 19 are removed and the new ones become rows 9970 to 9999. The batch
    // was cut to MaxLines above, so the excess cannot be more than the lines held.
    const std::size_t excess = lines_.size() + lines.size() > std::size_t(MaxLines)
                                   ? lines_.size() + lines.size() - std::size_t(MaxLines)
                                   : 0;
    if (excess > 0) {
        // The row range is inclusive, hence the - 1. The removal is announced and finished before
        // the insertion begins, so that the views' row numbers agree with lines_ at each signal.
        beginRemoveRows({}, 0, static_cast<int>(excess) - 1);
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(excess));
        endRemoveRows();
    }
    // Read after the removal, as the old lines' number has just changed.
    const int first = static_cast<int>(lines_.size());
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    std::move(lines.begin(), lines.end(), std::back_inserter(lines_));
    endInsertRows();
    lines.clear();
}

// A reset makes attached views drop their selection and saved indexes along with the lines.
void MonitorLines::Clear() {
    beginResetModel();
    lines_.clear();
    endResetModel();
}

// The row must exist, as nothing checks it here. CopyClick passes rows of the selection and
// SaveClick counts up to rowCount().
QString MonitorLines::Text(int row) const {
    const Line& line = lines_[std::size_t(row)];
    return QStringList{timeText(line.microseconds), directionText(line.direction), portText(line),
                       line.bytes, line.meaning}
        .join(QLatin1Char('\t'));
}

// ---------------------------------------------------------------- window

void MidiMonitor::sizeLinesToFont() {
    // Widths grow with the text. If the text was 16 pixels high when the window was built and is
    // 24 now, the time column goes from 80 to 80 * 24 / 16 = 120. Multiplying before dividing
    // keeps the integer result precise, and the lower bound of 1 prevents a division by zero. The
    // last column is left out because it stretches.
    const int height = view_->fontMetrics().height();
    view_->verticalHeader()->setDefaultSectionSize(height + 4);
    const auto width = [&](int base) { return base * height / std::max(1, baseTextHeight_); };
    view_->setColumnWidth(MonitorLines::TimeColumn, width(80));
    view_->setColumnWidth(MonitorLines::DirectionColumn, width(40));
    view_->setColumnWidth(MonitorLines::PortColumn, width(120));
    view_->setColumnWidth(MonitorLines::BytesColumn, width(200));
}

void MidiMonitor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        sizeLinesToFont();
}

MidiMonitor::MidiMonitor(Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), prompts_(prompts), lines_(new MonitorLines(this)) {
    setObjectName(QStringLiteral("MidiMonitor"));
    setWindowTitle(QStringLiteral("MIDI Monitor"));
    resize(720, 420);

    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("MonitorLines"));
    view_->setAccessibleName(QStringLiteral("MIDI messages"));
    view_->setModel(lines_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    // Fixed row heights and column widths: sizing to the contents would read every line.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Must be set before the first sizeLinesToFont, which then works with a ratio of one and gives
    // the base widths.
    baseTextHeight_ = view_->fontMetrics().height();
    sizeLinesToFont();
    // A list that follows the newest line keeps following it when its range changes after the
    // lines came in (the view laid out again, a scroll bar shown or hidden).
    QScrollBar* bar = view_->verticalScrollBar();
    // Tracks whether the list is at its end, for the range handler below. A list short enough to
    // need no scrolling has value and maximum both 0 and so counts as following.
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { followsNewest_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (followsNewest_)
            bar->setValue(maximum);
    });

    auto button = [this](const char* name, const QString& text, const QString& accessible) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(accessible);
        return b;
    };
    pause_ = button("MonitorPause", QStringLiteral("&Pause"), QStringLiteral("Pause the list"));
    pause_->setCheckable(true);
    clear_ = button("MonitorClear", QStringLiteral("C&lear"), QStringLiteral("Clear the list"));
    copy_ = button("MonitorCopy", QStringLiteral("&Copy"), QStringLiteral("Copy selected lines"));
    save_ = button("MonitorSave", QStringLiteral("&Save as text..."),
                   QStringLiteral("Save the list as text"));
    connect(clear_, &QPushButton::clicked, this, &MidiMonitor::ClearClick);
    connect(copy_, &QPushButton::clicked, this, &MidiMonitor::CopyClick);
    connect(save_, &QPushButton::clicked, this, &MidiMonitor::SaveClick);

    inRate_ = new QLabel(this);
    inRate_->setObjectName(QStringLiteral("MonitorInRate"));
    inRate_->setAccessibleName(QStringLiteral("Bytes per second in"));
    outRate_ = new QLabel(this);
    outRate_->setObjectName(QStringLiteral("MonitorOutRate"));
    outRate_->setAccessibleName(QStringLiteral("Bytes per second out"));
    load_ = new QProgressBar(this);
    load_->setObjectName(QStringLiteral("MonitorLoad"));
    load_->setAccessibleName(QStringLiteral("Output load against a DIN MIDI cable"));
    load_->setRange(0, LoadBarMaximum);
    load_->setFormat(QStringLiteral("%v % of DIN"));
    load_->setMaximumWidth(180);

    auto* controls = new QHBoxLayout;
    controls->addWidget(pause_);
    controls->addWidget(clear_);
    controls->addWidget(copy_);
    controls->addWidget(save_);
    controls->addStretch();
    controls->addWidget(inRate_);
    controls->addWidget(outRate_);
    controls->addWidget(load_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(view_);

    // Only set up here: showEvent starts the timer and hideEvent stops it, so a hidden window does
    // no batch work.
    batchTimer_ = new QTimer(this);
    batchTimer_->setInterval(BatchIntervalMs);
    connect(batchTimer_, &QTimer::timeout, this, &MidiMonitor::TakeBatch);

    // A replaceable function, so that SaveClick can get its file name without opening a dialog.
    ChooseSaveFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Save the MIDI monitor as text"),
                                            QStringLiteral("midi-monitor.txt"),
                                            QStringLiteral("Text files (*.txt);;All files (*)"));
    };
    // Line times, rate samples and the refresh interval are all measured on this one clock, so it
    // must run before the first Record.
    clock_.start();
    showRates(0);
}

void MidiMonitor::Record(MonitorDecoder::Direction direction, const QString& port,
                         const std::uint8_t* bytes, std::size_t count) {
    // The rates are the instruments' cable: the controller's own port is not counted.
    if (direction == MonitorDecoder::Direction::Out)
        bytesOut_ += count;
    else if (direction == MonitorDecoder::Direction::In)
        bytesIn_ += count;
    // Tested after the counting, so the rates stay live while the list is paused. Messages
    // recorded before the pause still appear with the next batch.
    if (pause_->isChecked())
        return;
    // Trims in large steps: at 20000 waiting messages the oldest 10000 go at once. Erasing one
    // from the front for each new message would move the whole vector each time.
    if (recorded_.size() >= 2 * MaxRecorded)
        recorded_.erase(recorded_.begin(), recorded_.begin() + MaxRecorded);
    // Stamped on arrival, so the time shown does not depend on when the batch runs. The bytes are
    // copied, and the caller's buffer need only last for this call.
    recorded_.push_back({clock_.nsecsElapsed() / 1000, direction, port, {bytes, bytes + count}});
}

void MidiMonitor::TakeBatch() {
    const qint64 now = clock_.nsecsElapsed() / 1000;
    // Record lets the queue grow to twice the limit, so it is cut to the newest MaxRecorded before
    // the costlier decoding.
    if (recorded_.size() > MaxRecorded)
        recorded_.erase(recorded_.begin(), recorded_.end() - MaxRecorded);
    std::vector<MonitorLines::Line> lines;
    std::vector<MonitorDecoder::Line> decoded;
    lines.reserve(recorded_.size());
    for (Recorded& r : recorded_) {
        // Emptied for each message, so that the lines made from it get its own time and port. A
        // message may give several lines or none.
        decoded.clear();
        decoder_.Feed(r.direction, r.bytes.data(), r.bytes.size(), decoded);
        for (auto& d : decoded)
            lines.push_back(
                {r.microseconds, r.direction, r.port, hexOf(d.bytes), std::move(d.meaning)});
    }
    recorded_.clear();
    if (!lines.empty()) {
        // The list follows the newest line unless the user has scrolled up.
        QScrollBar* bar = view_->verticalScrollBar();
        // Asked before the append, because new rows move the end of the list away from where the
        // user stands.
        const bool following = bar->value() >= bar->maximum();
        lines_->Append(lines);
        if (following)
            view_->scrollToBottom();
    }
    // A sample is added even when nothing came in, and the counters start again from zero. Those
    // empty batches let the rates fall back once traffic stops.
    samples_.push_back({now, std::exchange(bytesIn_, 0), std::exchange(bytesOut_, 0)});
    while (!samples_.empty() && samples_.front().microseconds <= now - RateWindowUs)
        samples_.pop_front();
    // Batches come every 16 ms, but the labels change only about four times a second, which keeps
    // the numbers readable.
    if (now - ratesShownAt_ >= RateRefreshUs)
        showRates(now);
}

// TakeBatch has already dropped samples a second old or older, so the plain sums are bytes per
// second and need no division.
void MidiMonitor::showRates(qint64 now) {
    ratesShownAt_ = now;
    std::size_t in = 0, out = 0;
    for (const RateSample& s : samples_) {
        in += s.in;
        out += s.out;
    }
    inRate_->setText(QStringLiteral("In: %1 B/s").arg(in));
    outRate_->setText(QStringLiteral("Out: %1 B/s").arg(out));
    // 4000 bytes out in the last second give 4000 * 100 / 3125 = 128 %. The bar stops at its
    // maximum of 200, while the text beside it shows the uncapped figure.
    const int percent = static_cast<int>(out * 100 / DinBytesPerSecond);
    load_->setValue(std::min(percent, LoadBarMaximum));
    load_->setFormat(QStringLiteral("%1 % of DIN").arg(percent));
    const bool over = percent > 100;
    // The property remembers the colour now in use, so the style sheet is set only when the load
    // crosses 100 %, not at each refresh. Before the first crossing it is unset and reads as
    // false.
    if (load_->property("over").toBool() != over) {
        load_->setProperty("over", over);
        load_->setStyleSheet(over ? QStringLiteral("QProgressBar::chunk { background: red; }")
                                  : QString());
    }
}

void MidiMonitor::ClearClick() {
    // Messages still waiting must go too, or the next batch would put them into the list just
    // cleared. The rate samples are kept, as they describe the cable and not the list.
    recorded_.clear();
    decoder_.Reset();
    lines_->Clear();
}

void MidiMonitor::CopyClick() {
    QModelIndexList rows = view_->selectionModel()->selectedRows();
    // The selection model gives rows in no promised order, such as the order they were clicked;
    // sorting restores the order of time.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList texts;
    for (const QModelIndex& row : rows)
        texts << lines_->Text(row.row());
    // With nothing selected the clipboard keeps what it held.
    if (!texts.isEmpty())
        QGuiApplication::clipboard()->setText(texts.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void MidiMonitor::SaveClick() {
    const QString fileName = ChooseSaveFile ? ChooseSaveFile() : QString();
    if (fileName.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(). After a
    // failed open or write no commit is made, and an existing file of that name keeps its
    // contents.
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
    // Saves the whole list, whatever is selected. The first failed write ends the loop, and its
    // message is reported below.
    for (int row = 0; written && row < lines_->rowCount(); ++row)
        written = file.write((lines_->Text(row) + QLatin1Char('\n')).toUtf8()) >= 0;
    if (written)
        written = file.commit();
    if (!written)
        prompts_.Error(QStringLiteral("Cannot save %1: %2").arg(fileName, file.errorString()));
}

// The timer is already running when the owner is told, so messages recorded from then on are
// picked up by the next tick.
void MidiMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    batchTimer_->start();
    if (OnShownChanged)
        OnShownChanged(true);
}

// Messages left in recorded_ stay there and join the list with the first batch after the window is
// shown again.
void MidiMonitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    batchTimer_->stop();
    if (OnShownChanged)
        OnShownChanged(false);
}
