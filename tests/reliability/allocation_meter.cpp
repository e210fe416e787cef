/*
 * Replaces the program's global operator new and delete, adding each requested size to one shared
 * total while a meter is alive; frees are not subtracted.
 */
#include "allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_metering{false};
std::atomic<std::size_t> g_bytes{0};

void* Allocate(std::size_t size) {
    if (g_metering.load(std::memory_order_relaxed)) {
        g_bytes.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

AllocationMeter::AllocationMeter() {
    // The total is shared, so a second meter would wipe the first one's count: run one at a time.
    g_bytes = 0;
    g_metering = true;
}

AllocationMeter::~AllocationMeter() { g_metering = false; }

std::size_t AllocationMeter::Bytes() const { return g_bytes.load(); }

// Every plain allocation of the program goes through here; new[] and the
// nothrow forms call these in the standard library.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
