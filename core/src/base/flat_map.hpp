#pragma once
// A map kept as one sorted vector: the interface of std::map that the
// records use, with the same iteration order (keys by Compare) and the same
// equality, in one allocation instead of one node per entry. Meant for the
// small maps that many long-lived records carry (a contact's extra fields).
// Unlike std::map, inserting or erasing moves the entries after the
// position: iterators and references to entries do not survive it.
// Pinned by base/flat_map_test.cpp.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvale {

template <class Key, class T, class Compare = std::less<>>
class FlatMap {
public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<Key, T>;
    using key_compare = Compare;
    using size_type = std::size_t;
    using container_type = std::vector<value_type>;
    using iterator = typename container_type::iterator;
    using const_iterator = typename container_type::const_iterator;

    FlatMap() = default;
    FlatMap(std::initializer_list<value_type> items) { insert(items.begin(), items.end()); }
    template <class It>
    FlatMap(It first, It last) {
        insert(first, last);
    }
    // The entries of an ordered map, so that the two stand for each other.
    template <class K, class C, class A>
    requires std::is_constructible_v<Key, const K&> FlatMap(const std::map<K, T, C, A>& from)
        : FlatMap(from.begin(), from.end()) {}

    iterator begin() noexcept { return items_.begin(); }
    iterator end() noexcept { return items_.end(); }
    const_iterator begin() const noexcept { return items_.begin(); }
    const_iterator end() const noexcept { return items_.end(); }
    const_iterator cbegin() const noexcept { return items_.begin(); }
    const_iterator cend() const noexcept { return items_.end(); }

    bool empty() const noexcept { return items_.empty(); }
    size_type size() const noexcept { return items_.size(); }
    void clear() noexcept { items_.clear(); }
    void reserve(size_type n) { items_.reserve(n); }
    // Gives back the room left from growing: for maps kept long after they
    // are filled.
    void shrink_to_fit() { items_.shrink_to_fit(); }

    template <class K>
    iterator lower_bound(const K& key) {
        return std::lower_bound(items_.begin(), items_.end(), key, KeyLess{});
    }
    template <class K>
    const_iterator lower_bound(const K& key) const {
        return std::lower_bound(items_.begin(), items_.end(), key, KeyLess{});
    }
    template <class K>
    iterator upper_bound(const K& key) {
        return std::upper_bound(items_.begin(), items_.end(), key, KeyLess{});
    }
    template <class K>
    const_iterator upper_bound(const K& key) const {
        return std::upper_bound(items_.begin(), items_.end(), key, KeyLess{});
    }
    template <class K>
    iterator find(const K& key) {
        const auto at = lower_bound(key);
        return at != items_.end() && !Compare{}(key, at->first) ? at : items_.end();
    }
    template <class K>
    const_iterator find(const K& key) const {
        const auto at = lower_bound(key);
        return at != items_.end() && !Compare{}(key, at->first) ? at : items_.end();
    }
    template <class K>
    bool contains(const K& key) const {
        return find(key) != items_.end();
    }
    template <class K>
    size_type count(const K& key) const {
        return contains(key) ? 1 : 0;
    }

    template <class K>
    T& at(const K& key) {
        const auto it = find(key);
        if (it == items_.end()) throw std::out_of_range("FlatMap::at");
        return it->second;
    }
    template <class K>
    const T& at(const K& key) const {
        const auto it = find(key);
        if (it == items_.end()) throw std::out_of_range("FlatMap::at");
        return it->second;
    }

    T& operator[](const Key& key) { return try_emplace(key).first->second; }
    T& operator[](Key&& key) { return try_emplace(std::move(key)).first->second; }

    // Keys arriving in order (as a stored map is read back) go to the end
    // without a search.
    template <class K, class... Args>
    std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
        auto at = items_.empty() || Compare{}(items_.back().first, key) ? items_.end() : lower_bound(key);
        if (at != items_.end() && !Compare{}(key, at->first)) return {at, false};
        at = items_.emplace(at, std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                            std::forward_as_tuple(std::forward<Args>(args)...));
        return {at, true};
    }
    template <class K, class V>
    std::pair<iterator, bool> insert_or_assign(K&& key, V&& value) {
        auto [at, added] = try_emplace(std::forward<K>(key), std::forward<V>(value));
        if (!added) at->second = std::forward<V>(value);
        return {at, added};
    }
    template <class K, class V>
    std::pair<iterator, bool> emplace(K&& key, V&& value) {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    std::pair<iterator, bool> insert(const value_type& item) { return try_emplace(item.first, item.second); }
    std::pair<iterator, bool> insert(value_type&& item) {
        return try_emplace(std::move(item.first), std::move(item.second));
    }
    // Like std::map: a key already present keeps its value.
    template <class It>
    void insert(It first, It last) {
        for (; first != last; ++first) try_emplace(first->first, first->second);
    }

    iterator erase(const_iterator at) { return items_.erase(at); }
    iterator erase(iterator at) { return items_.erase(at); }
    iterator erase(const_iterator first, const_iterator last) { return items_.erase(first, last); }
    template <class K>
    requires(!std::is_convertible_v<const K&, const_iterator> && !std::is_convertible_v<const K&, iterator>) size_type
        erase(const K& key) {
        const auto it = find(key);
        if (it == items_.end()) return 0;
        items_.erase(it);
        return 1;
    }

    // The entries for which pred(entry) holds removed; their count.
    template <class Pred>
    friend size_type erase_if(FlatMap& map, Pred pred) {
        return std::erase_if(map.items_, pred);
    }

    bool operator==(const FlatMap&) const = default;
    template <class K, class C, class A>
    friend bool operator==(const FlatMap& a, const std::map<K, T, C, A>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto& x, const auto& y) { return x.first == y.first && x.second == y.second; });
    }
    auto operator<=>(const FlatMap& other) const { return items_ <=> other.items_; }

private:
    struct KeyLess {
        template <class K>
        bool operator()(const value_type& item, const K& key) const {
            return Compare{}(item.first, key);
        }
        template <class K>
        bool operator()(const K& key, const value_type& item) const {
            return Compare{}(key, item.first);
        }
    };
    container_type items_;
};

}  // namespace korvale
