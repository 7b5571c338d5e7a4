#pragma once
// A list that holds up to N items in place and only allocates past them:
// for lists that nearly always hold one or two items and are made by the
// hundred thousand, whose allocations would cost more than their items.
// Items past size() in place are default values, so T must be default
// constructible, and cheap to hold that way.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace korvale {

template <class T, std::size_t N>
class InlineVector {
    static_assert(N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    InlineVector(std::initializer_list<T> items) {
        reserve(items.size());
        for (const T& item : items) push_back(item);
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T* data() noexcept { return size_ <= N ? here_.data() : more_.data(); }
    const T* data() const noexcept { return size_ <= N ? here_.data() : more_.data(); }
    T* begin() noexcept { return data(); }
    T* end() noexcept { return data() + size_; }
    const T* begin() const noexcept { return data(); }
    const T* end() const noexcept { return data() + size_; }
    T& operator[](std::size_t i) noexcept { return data()[i]; }
    const T& operator[](std::size_t i) const noexcept { return data()[i]; }

    // Room for n items: in place up to N, else allocated at once.
    void reserve(std::size_t n) {
        if (n > N) more_.reserve(n);
    }
    void push_back(T item) { emplace_back(std::move(item)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        if (size_ < N) return here_[size_++] = T(std::forward<Args>(args)...);
        if (size_ == N) {
            more_.reserve(N + 1);
            for (T& item : here_) more_.push_back(std::exchange(item, T{}));
        }
        ++size_;
        return more_.emplace_back(std::forward<Args>(args)...);
    }
    void clear() noexcept {
        for (std::size_t i = 0; i < std::min(size_, N); ++i) here_[i] = T{};
        more_.clear();
        size_ = 0;
    }
    void shrink_to_fit() { more_.shrink_to_fit(); }

    friend bool operator==(const InlineVector& a, const InlineVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::size_t size_ = 0;
    std::array<T, N> here_{};
    std::vector<T> more_;  // every item once there are more than N
};

}  // namespace korvale
