// Makes operator new fail (std::bad_alloc) for requests of at least a given
// size while a limit lives, to show that a command that runs out of memory
// says so and leaves the window as it was. The replacing operator new is in
// allocation_limit.cpp; without a limit it allocates as usual.
#pragma once

#include <cstddef>

class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t refused_from);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};
