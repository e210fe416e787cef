// Counts the bytes that operator new hands out while a meter is running, to
// show that a reader's memory follows the data it is given and not the sizes
// that the data claims. The counting operator new is in allocation_meter.cpp.
#pragma once

#include <cstddef>

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // Bytes requested from operator new since the meter started.
    std::size_t Bytes() const;
};
