/*
 * Keeps the items in one array from realloc, of which only the first count_ slots are set. Moves
 * take over the array and leave the source empty but usable. The destructor and move assignment
 * call Free without a release function, so items that own something need an explicit Free first.
 */
#include "PtrVector.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace brivel {

PtrVector::PtrVector(PtrVector&& other) noexcept
    : items_(std::exchange(other.items_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PtrVector& PtrVector::operator=(PtrVector&& other) noexcept {
    if (this != &other) {
        Free();
        items_ = std::exchange(other.items_, nullptr);
        count_ = std::exchange(other.count_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

PtrVector::~PtrVector() { Free(); }

std::size_t PtrVector::NextCapacity(std::size_t capacity) {
    if (capacity == 0) return 4;
    // From 16 the list grows to 32, then to 48 and 72.
    if (capacity < 32) return capacity * 2;
    return capacity + capacity / 2;
}

bool PtrVector::Append(Item item) {
    if (count_ == capacity_) {
        const std::size_t grown = NextCapacity(capacity_);
        if (grown > std::numeric_limits<std::size_t>::max() / sizeof(Item)) return false;
        auto* items = static_cast<Item*>(std::realloc(items_, grown * sizeof(Item)));
        // A failed realloc leaves the old array valid, so items_ must not be overwritten before
        // this test.
        if (!items) return false;
        items_ = items;
        capacity_ = grown;
    }
    items_[count_++] = item;
    return true;
}

void PtrVector::Free(Release release) {
    if (release)
        for (std::size_t i = 0; i < count_; ++i) release(items_[i]);
    std::free(items_);
    items_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

}  // namespace brivel
