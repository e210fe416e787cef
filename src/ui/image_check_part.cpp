/*
 * Reads image sources on a worker thread and keeps the resulting catalog for comparing images with
 * table rows. StartCheck() makes a Job and starts its thread; a timer then calls Poll(), which
 * moves the bar until the worker reports its end and Finish() takes the result over. m_job stays
 * non-null from the start until Finish(), also after a cancel, so one reading runs at a time. The
 * worker is handed just the Job, whose catalog the window reads after the join. Growing a row uses
 * the kept catalog and the current table, and goes through the undo stack.
 */
#include "image_check_part.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#include "core/text_fields.h"
#include "edit/table_edit.h"
#include "file_chooser.h"
#include "message_box.h"
#include "package/image_check.h"
#include "package/image_sources.h"
#include "partition_list_part.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"
#include "table_commands.h"

namespace {

constexpr int kPollMilliseconds = 50;

// Paths are kept as bytes in the file system's encoding; this gives the text to display, the
// reverse of the encodeName() in OnCheckImages().
QString PathText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

// One reading of the sources on a worker thread. The worker fills `catalog`
// and `result`, then sets `finished`; the window reads them only after that,
// and joins the thread before the job goes.
struct ImageCheckPart::Job {
    std::vector<std::string> sources;
    // These two only feed the progress bar, so relaxed order is enough; Poll() copes with a pair
    // that does not match.
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    ImageCatalog catalog;
    ScanResult result;
    std::thread worker;

    void Run() {
        ScanControl control;
        // Every file and member is measured whole, not only up to its row's
        // size: the sizes stay right whatever later edits make of the rows.
        control.limit_for = [](std::string_view, const ImageCatalog&) {
            return std::optional<uint64_t>(kNoLimit);
        };
        control.progress = [this](uint64_t now, uint64_t of) {
            done.store(now, std::memory_order_relaxed);
            total.store(of, std::memory_order_relaxed);
            // False asks the scan to stop; this is how a cancel gets from the window to the
            // worker.
            return !cancel.load(std::memory_order_relaxed);
        };
        control.verify = true;
        // An exception leaving a thread's function would end the program, so running out of memory
        // becomes a failed result. The partly filled catalog is dropped, and the first source
        // stands for all in the message, since the exception does not tell which one was being
        // read.
        try {
            result = ScanSources(sources, control, catalog);
        } catch (const std::bad_alloc&) {
            catalog = ImageCatalog();
            result.status = ScanResult::Status::Failed;
            result.source = sources.empty() ? std::string() : sources.front();
            result.reason = std::strerror(ENOMEM);
        }
        // This has to be the last write: the release pairs with the acquire in Poll(), which makes
        // the catalog and the result visible to the window's thread.
        finished.store(true, std::memory_order_release);
    }
};

ImageCheckPart::ImageCheckPart(PitDocument& document, PartitionListPart& list,
                               FileChooser& chooser, QWidget* window)
    : WindowPart(window), m_document(document), m_list(list), m_chooser(chooser), m_window(window) {
    m_checkAction = new QAction(QStringLiteral("Check &images..."), this);
    m_checkAction->setObjectName(QStringLiteral("checkImagesAction"));
    m_checkAction->setToolTip(QStringLiteral(
        "Measure the partition images of a folder or of firmware packages against the table"));
    connect(m_checkAction, &QAction::triggered, this, [this] { OnCheckImages(); });
    m_clearAction = new QAction(QStringLiteral("Clear image c&heck"), this);
    m_clearAction->setObjectName(QStringLiteral("clearImagesAction"));
    connect(m_clearAction, &QAction::triggered, this, [this] { Clear(); });
    m_growAction = new QAction(QStringLiteral("&Grow to fit"), this);
    m_growAction->setObjectName(QStringLiteral("growToFitAction"));
    m_growAction->setToolTip(
        QStringLiteral("Grow the partition to hold its image and shift the later ones"));
    connect(m_growAction, &QAction::triggered, this, [this] {
        if (const std::optional<std::size_t> row = m_list.CurrentRow()) GrowToFitAndReport(*row);
    });

    m_progress = new QWidget(window);
    m_progress->setObjectName(QStringLiteral("imageCheckProgress"));
    m_progressText = new QLabel(QStringLiteral("Checking images"), m_progress);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(QStringLiteral("imageCheckBar"));
    m_bar->setAccessibleName(QStringLiteral("Image check progress"));
    // The bar counts thousandths, as the 64-bit totals may exceed the int range it takes.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(160);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_progress);
    m_cancel->setObjectName(QStringLiteral("imageCheckCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setToolTip(QStringLiteral("Stop reading the images"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    auto* layout = new QHBoxLayout(m_progress);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progressText);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    m_progress->hide();

    m_sourcesLabel = new QLabel(window);
    m_sourcesLabel->setObjectName(QStringLiteral("imageSources"));
    m_sourcesLabel->setTextFormat(Qt::PlainText);
    m_sourcesLabel->setAccessibleName(QStringLiteral("Image sources"));
    m_sourcesLabel->hide();

    m_poll = new QTimer(this);
    m_poll->setInterval(kPollMilliseconds);
    connect(m_poll, &QTimer::timeout, this, [this] { Poll(); });

    // A load ends the check: it was of the table it was started on.
    connect(&m_document, &PitDocument::Loaded, this, [this] {
        // Cancel() covers a reading still running, whose result Finish() then drops. Clear()
        // covers a finished one, and is skipped without a catalog so that no needless
        // ImagesChanged goes out.
        Cancel();
        if (m_catalog) Clear();
    });
    connect(&m_document, &PitDocument::TableChanged, this, [this] { UpdateActions(); });
    PartitionListView* view = m_list.View();
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateActions(); });
    connect(m_list.Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    UpdateActions();
}

// The join is needed twice over: destroying a joinable std::thread ends the program, and the
// worker uses the Job through a plain pointer until Run() returns. It blocks until the scan has
// stopped.
ImageCheckPart::~ImageCheckPart() {
    if (m_job) {
        m_job->cancel = true;
        m_job->worker.join();
    }
}

void ImageCheckPart::OnCheckImages() {
    if (m_editing || Running()) return;
    const QStringList chosen = m_chooser.ChooseImageSources(m_window, PathText(m_document.Path()));
    if (chosen.isEmpty()) return;
    std::vector<std::string> sources;
    for (const QString& source : chosen) sources.push_back(QFile::encodeName(source).toStdString());
    StartCheck(sources);
}

bool ImageCheckPart::StartCheck(const std::vector<std::string>& sources) {
    if (Running() || sources.empty()) return false;
    m_job = std::make_unique<Job>();
    m_job->sources = sources;
    m_progressText->setText(
        sources.size() == 1
            ? QStringLiteral("Checking images in %1").arg(QFileInfo(PathText(sources.front())).fileName())
            : QStringLiteral("Checking images in %1 packages").arg(sources.size()));
    m_bar->setValue(0);
    m_progress->show();
    // The sources are set before this, since from here on the worker reads the Job. It gets a
    // plain pointer; ownership stays with m_job.
    m_job->worker = std::thread([job = m_job.get()] { job->Run(); });
    m_poll->start();
    UpdateActions();
    return true;
}

// m_job stays in place, so Running() remains true and a new check is refused until Poll() sees the
// worker's end. The progress controls go at once, and a second call does nothing.
void ImageCheckPart::Cancel() {
    if (!m_job || m_job->cancel) return;
    // The worker stops at its next piece; its result is dropped when it ends.
    m_job->cancel = true;
    m_progress->hide();
}

void ImageCheckPart::Poll() {
    if (!m_job) return;
    if (m_job->finished.load(std::memory_order_acquire)) {
        Finish();
        return;
    }
    const uint64_t total = m_job->total.load(std::memory_order_relaxed);
    // The two values may come from different reports, so done is held to total: 600 read with a
    // total of 500 gives 1000 and not 1200. Computing in double avoids the overflow that a 64-bit
    // product with 1000 could reach.
    const uint64_t done = std::min(m_job->done.load(std::memory_order_relaxed), total);
    m_bar->setValue(total == 0 ? 0
                               : static_cast<int>(static_cast<double>(done) * 1000 /
                                                  static_cast<double>(total)));
}

void ImageCheckPart::Finish() {
    m_job->worker.join();
    // Moving the job out makes Running() false before the actions are updated and before the
    // message or a signal lets other code run, which may then start a new check. The local pointer
    // keeps the result alive to the end of this method.
    std::unique_ptr<Job> job = std::move(m_job);
    m_poll->stop();
    m_progress->hide();
    UpdateActions();
    // A cancel that came after the scan had already succeeded still wins, so its result is
    // dropped.
    const ScanResult::Status status =
        job->cancel ? ScanResult::Status::Cancelled : job->result.status;
    switch (status) {
        case ScanResult::Status::Ok:
            m_sources = job->sources;
            m_catalog = std::make_shared<const ImageCatalog>(std::move(job->catalog));
            ShowSources();
            // The earlier call enabled the check action again; this one is for the clear and grow
            // actions, which depend on the new catalog.
            UpdateActions();
            emit ImagesChanged(m_catalog);
            break;
        case ScanResult::Status::Cancelled:
            break;
        case ScanResult::Status::Failed:
            // What was checked before stays as it was.
            ShowMessage(m_window, QStringLiteral("Check images fail: %1\n%2")
                                      .arg(PathText(job->result.source),
                                           QString::fromStdString(job->result.reason)));
            break;
    }
    emit CheckEnded();
}

// A running reading is not touched, and its result is still taken over when it ends. The members
// are reset before the signal, so listeners that ask Catalog() or Sources() see the empty state.
void ImageCheckPart::Clear() {
    m_catalog.reset();
    m_sources.clear();
    ShowSources();
    UpdateActions();
    emit ImagesChanged(nullptr);
}

void ImageCheckPart::ShowSources() {
    if (m_sources.empty()) {
        m_sourcesLabel->clear();
        m_sourcesLabel->hide();
        return;
    }
    QStringList paths;
    for (const std::string& source : m_sources) paths << PathText(source);
    m_sourcesLabel->setText(
        paths.size() == 1 ? QStringLiteral("Images: %1").arg(QFileInfo(paths.front()).fileName())
                          : QStringLiteral("Images: %1 sources").arg(paths.size()));
    m_sourcesLabel->setToolTip(QStringLiteral("Images checked from:\n") +
                               paths.join(QLatin1Char('\n')));
    m_sourcesLabel->show();
}

// The match is worked out anew on each call from the current table, so edits count at once. No
// value comes back without a catalog, for a row out of range, without a matching measured image,
// or when its flashed size is at most the row's capacity; an image that fits exactly needs no
// growth.
std::optional<uint64_t> ImageCheckPart::BlocksToFit(std::size_t row) const {
    const PitTable& table = m_document.Table();
    if (!m_catalog || row >= table.RowCount()) return std::nullopt;
    const std::optional<RowImage> image = MatchImage(table.Rows(), row, *m_catalog);
    if (!image || image->entry == nullptr || !image->entry->size) return std::nullopt;
    const std::optional<uint64_t>& flashed = image->entry->size->flashed;
    if (!flashed || *flashed <= image->capacity) return std::nullopt;
    return BlocksToHold(*flashed);
}

// Every refusal returns before the push, so a reason returned means that the table was not changed
// here.
QString ImageCheckPart::GrowToFit(std::size_t row) {
    if (m_editing) return QStringLiteral("the table does not change while its XML is edited");
    const std::optional<uint64_t> blocks = BlocksToFit(row);
    if (!blocks) return QStringLiteral("row %1 holds its image already").arg(row);
    // The cast below would wrap 4294967296 blocks to 0, so anything above the 32-bit maximum is
    // refused first.
    if (*blocks > std::numeric_limits<uint32_t>::max()) {
        return QStringLiteral("its image needs %1 blocks, more than a partition's length can "
                              "state (4294967295)")
            .arg(*blocks);
    }
    const PitTable& table = m_document.Table();
    const ResizePlan plan = PlanResize(table, row, static_cast<uint32_t>(*blocks), true);
    if (!plan) return QString::fromStdString(plan.reason);
    // The name is read before the push, as pushing runs the command's redo at once. The undo stack
    // owns the command afterwards.
    const QString name = QString::fromStdU16String(NameFieldToText(table.Row(row).partname));
    m_document.UndoStack().push(
        new ResizeCommand(m_document, plan, tr("Grow %1 to fit its image").arg(name)));
    return {};
}

void ImageCheckPart::GrowToFitAndReport(std::size_t row) {
    if (const QString refused = GrowToFit(row); !refused.isEmpty())
        ShowMessage(m_window, QStringLiteral("Grow to fit: %1").arg(refused));
}

void ImageCheckPart::SetEditing(bool editing) {
    m_editing = editing;
    UpdateActions();
}

// Has to run whenever one of its inputs changes: the editing state, m_job, the catalog, the table
// or the current row. Clearing stays possible while a reading runs; starting another does not.
void ImageCheckPart::UpdateActions() {
    m_checkAction->setEnabled(!m_editing && !Running());
    m_clearAction->setEnabled(!m_editing && m_catalog != nullptr);
    const std::optional<std::size_t> row = m_list.CurrentRow();
    m_growAction->setEnabled(!m_editing && row && BlocksToFit(*row).has_value());
}
