#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kNoLimit = ~std::size_t{0};
std::atomic<std::size_t> g_refused_from{kNoLimit};

void* Allocate(std::size_t size) {
    if (size >= g_refused_from.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t refused_from) { g_refused_from = refused_from; }

AllocationLimit::~AllocationLimit() { g_refused_from = kNoLimit; }

// Every form of new and delete is replaced, the non-throwing ones included
// (std::stable_sort takes its buffer with them), so that no block is taken by
// the library's operator new and given back to free().
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
