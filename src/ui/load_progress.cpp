/*
 * Reads a table for the window, moving long reads off the window's thread. ReadTableForWindow
 * counts the records first and reads directly when a thread would gain nothing; otherwise it hands
 * the read to RunWithProgress. There a nested event loop keeps the window alive while the worker
 * runs. The two threads talk through three atomics, counts going out and a cancel flag coming in,
 * and the result is taken only after the join.
 */
#include "load_progress.h"

#include <QEventLoop>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

#include "core/pit_file.h"
#include "pit_document.h"

FileResult RunWithProgress(QWidget* parent, const QString& label,
                           const std::function<FileResult(const ProgressReport&)>& work) {
    std::atomic<uint64_t> done{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> cancelled{false};
    // Called on the worker, so it touches no widget. Relaxed order is enough because no other data
    // is published through these values.
    const ProgressReport report = [&](uint64_t now, uint64_t of) {
        done.store(now, std::memory_order_relaxed);
        total.store(of, std::memory_order_relaxed);
        return !cancelled.load(std::memory_order_relaxed);
    };
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 1000, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    // Otherwise the dialog would reset and hide itself on reaching 1000, even with the work still
    // running.
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { cancelled = true; });

    QEventLoop loop;
    FileResult result;
    std::thread worker([&] {
        try {
            // An exception leaving a thread's function would terminate the program, so running out
            // of memory becomes a failed result.
            result = work(report);
        } catch (const std::bad_alloc&) {
            result = FileResult::FromErrno(ENOMEM);
        }
        // Queued, so the quit waits for the loop's own thread; work that ends before exec() starts
        // still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const uint64_t of = total.load(std::memory_order_relaxed);
        // The counts are stored separately, so a tick may pair a new count with an old total; the
        // clamp keeps the bar within 1000. 50 of 200 shows as 250.
        const uint64_t now = std::min(done.load(std::memory_order_relaxed), of);
        dialog.setValue(of == 0 ? 0
                                : static_cast<int>(static_cast<double>(now) * 1000 /
                                                   static_cast<double>(of)));
    });
    timer.start(50);
    loop.exec();
    worker.join();
    return result;
}

FileResult ReadTableForWindow(QWidget* parent, const std::string& path, PitTable& table) {
    TableReadControl control;
    control.max_records = kMaxWindowRows;
    std::size_t total = 0;
    // A failure to count, a small file and one too large to show (refused at
    // once) need no thread.
    if (!CountPitRecords(path, total) || total < kRecordsReadInPlace || total > kMaxWindowRows)
        return ReadPitTable(path, table, control);

    return RunWithProgress(
        parent,
        QStringLiteral("Loading %1").arg(QFile::decodeName(QByteArray::fromStdString(path))),
        [&](const ProgressReport& report) {
            control.progress = [&](std::size_t read) { return report(read, total); };
            return ReadPitTable(path, table, control);
        });
}
