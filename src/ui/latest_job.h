// Work that takes long on a large table (the first layout check, the first
// map), done on a thread of its own so that the window never freezes, and
// handed back on the window's thread. Only the result of the latest request
// is handed back: a request made while an older one runs drops the older
// one's result (each request has a generation; a result of an older
// generation is never delivered), so what the window shows is always
// computed from the table as it is now, never from a table it no longer
// holds. One job runs at a time; a request made meanwhile waits for it, and
// a newer request replaces a waiting one.
#pragma once

#include <QObject>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <utility>

// A new table (a load, an applied XML edit) of more rows than this is
// checked and drawn off the window's thread; a smaller one takes a few
// milliseconds and is done at once.
inline constexpr std::size_t kBackgroundRows = 20'000;
// An edit of a table of more rows than this is checked off the window's
// thread too (an edit of a table of more than kBackgroundRows is drawn off
// it in any case, see LayoutMapWidget::TableChanging). Up to it, the check
// follows an edit at once (a few milliseconds).
inline constexpr std::size_t kBackgroundEditRows = 200'000;

template <typename Result>
class LatestJob {
public:
    using Work = std::function<Result()>;

    // `deliver` gets each latest result on the thread that made the job
    // (the window's), from its event loop; std::nullopt when the work ran
    // out of memory.
    explicit LatestJob(std::function<void(std::optional<Result>)> deliver)
        : m_receiver(std::make_unique<QObject>()), m_deliver(std::move(deliver)) {}
    ~LatestJob() {
        // The worker still reaches m_receiver: it ends first.
        if (m_worker.joinable()) m_worker.join();
    }
    LatestJob(const LatestJob&) = delete;
    LatestJob& operator=(const LatestJob&) = delete;

    // Runs `work` on a thread of its own; a result of work requested before
    // is dropped.
    void Start(Work work) {
        ++m_generation;
        m_next = std::move(work);
        if (!m_worker.joinable()) RunNext();
    }

    // What runs or waits delivers nothing.
    void Drop() {
        ++m_generation;
        m_next = nullptr;
    }

    // True while a result is to come: a job runs or waits whose result will
    // be delivered.
    bool Pending() const {
        return m_next != nullptr || (m_worker.joinable() && m_runningGeneration == m_generation);
    }

    // The generation of the latest request: a test's way to tell requests apart.
    uint64_t Generation() const { return m_generation; }

private:
    void RunNext() {
        m_runningGeneration = m_generation;
        m_worker = std::thread([this, work = std::move(m_next)]() mutable {
            try {
                m_result = work();
            } catch (const std::bad_alloc&) {
                m_result.reset();
            }
            work = nullptr;  // what the work held (a table) is let go before the result is taken
            QMetaObject::invokeMethod(
                m_receiver.get(), [this] { Finish(); }, Qt::QueuedConnection);
        });
        m_next = nullptr;
    }

    void Finish() {
        m_worker.join();
        std::optional<Result> result = std::move(m_result);
        m_result.reset();
        const bool latest = m_runningGeneration == m_generation;
        if (m_next) RunNext();
        if (latest) m_deliver(std::move(result));
    }

    std::unique_ptr<QObject> m_receiver;  // where the worker's end is announced
    std::function<void(std::optional<Result>)> m_deliver;
    std::thread m_worker;
    std::optional<Result> m_result;  // written by the worker, read after it is joined
    Work m_next;                     // waiting for the running job to end
    uint64_t m_generation = 0;
    uint64_t m_runningGeneration = 0;
};
