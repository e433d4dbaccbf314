#pragma once
// A growable list of pointer-sized items (the drawn-lines numbers of the command line, the folder
// lists). Growth: 4 slots at first, doubling below 32 slots, then by half again.
#include <cstddef>
#include <cstdint>

namespace brivel {

class PtrVector {
public:
    using Item = std::intptr_t;
    using Release = void (*)(Item);

    PtrVector() = default;
    PtrVector(const PtrVector&) = delete;
    PtrVector& operator=(const PtrVector&) = delete;
    PtrVector(PtrVector&& other) noexcept;
    PtrVector& operator=(PtrVector&& other) noexcept;
    ~PtrVector();

    // Appends an item. When the list is full and cannot grow, it is left unchanged and false returned.
    [[nodiscard]] bool Append(Item item);

    // Empties the list and releases its storage, calling `release` on every item first when given.
    void Free(Release release = nullptr);

    [[nodiscard]] std::size_t Count() const { return count_; }
    [[nodiscard]] std::size_t Capacity() const { return capacity_; }
    [[nodiscard]] Item operator[](std::size_t index) const { return items_[index]; }
    [[nodiscard]] Item* begin() { return items_; }
    [[nodiscard]] Item* end() { return items_ + count_; }
    [[nodiscard]] const Item* begin() const { return items_; }
    [[nodiscard]] const Item* end() const { return items_ + count_; }

    // The capacity the list grows to from `capacity` (exposed for the tests of the growth rule).
    [[nodiscard]] static std::size_t NextCapacity(std::size_t capacity);

private:
    Item* items_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace brivel
