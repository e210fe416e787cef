#include "load_progress.h"

#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

#include "core/pit_file.h"
#include "pit_document.h"

FileResult ReadTableForWindow(QWidget* parent, const std::string& path, PitTable& table) {
    TableReadControl control;
    control.max_records = kMaxWindowRows;
    std::size_t total = 0;
    // A failure to count, a small file and one too large to show (refused at
    // once) need no thread.
    if (!CountPitRecords(path, total) || total < kRecordsReadInPlace || total > kMaxWindowRows)
        return ReadPitTable(path, table, control);

    std::atomic<std::size_t> done{0};
    std::atomic<bool> cancelled{false};
    control.progress = [&](std::size_t read) {
        done.store(read, std::memory_order_relaxed);
        return !cancelled.load(std::memory_order_relaxed);
    };
    QProgressDialog dialog(
        QStringLiteral("Loading %1").arg(QFile::decodeName(QByteArray::fromStdString(path))),
        QStringLiteral("Cancel"), 0, 1000, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancelled = true; });

    QEventLoop loop;
    FileResult result;
    std::thread worker([&] {
        try {
            result = ReadPitTable(path, table, control);
        } catch (const std::bad_alloc&) {
            result = FileResult::FromErrno(ENOMEM);
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        dialog.setValue(static_cast<int>(done.load(std::memory_order_relaxed) * 1000 / total));
    });
    timer.start(50);
    loop.exec();
    worker.join();
    return result;
}
