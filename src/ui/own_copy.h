// Copy-on-write for what the window shares with work off its thread (the
// table, the layout check's index): a change made while a worker still holds
// a share changes a copy of the window's own.
#pragma once

#include <atomic>
#include <memory>

// `*shared`, made the holder's own first when anyone else shares it.
template <typename T>
T& OwnCopy(std::shared_ptr<T>& shared) {
    if (shared.use_count() > 1) {
        shared = std::make_shared<T>(*shared);
    } else {
        // A worker that let its share go has read it before: its reads come
        // before the writes that follow.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *shared;
}
