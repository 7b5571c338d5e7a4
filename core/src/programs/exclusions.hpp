#pragma once
// The contacts an evaluation left out, by id, each with its reason. An
// evaluation often leaves out most of a log for a handful of reasons, so
// each text is held once and the entries, one sorted array, number theirs.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"

namespace korvale::programs {

class Exclusions {
    struct Entry {
        Uuid id;
        std::uint32_t reason;
    };

public:
    // What iteration gives; the text lasts until the next set or clear.
    using value_type = std::pair<const Uuid&, std::string_view>;

    class const_iterator {
    public:
        using value_type = Exclusions::value_type;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        value_type operator*() const { return {at_->id, (*texts_)[at_->reason]}; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        friend class Exclusions;
        const_iterator(const Entry* at, const std::vector<std::string>* texts) : at_(at), texts_(texts) {}
        const Entry* at_ = nullptr;
        const std::vector<std::string>* texts_ = nullptr;
    };
    using iterator = const_iterator;

    Exclusions() = default;
    Exclusions(std::initializer_list<std::pair<Uuid, std::string_view>> items);

    // Gives the contact this reason, replacing one it had. Ids that come in
    // ascending order, as an evaluation walks them, go to the end.
    void set(const Uuid& id, std::string_view reason);
    // The contact's reason; std::out_of_range when it has none.
    std::string_view at(const Uuid& id) const;

    const_iterator begin() const { return {entries_.data(), &texts_}; }
    const_iterator end() const { return {entries_.data() + entries_.size(), &texts_}; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        texts_.clear();
    }

    // The same contacts with the same texts, however the texts are numbered.
    bool operator==(const Exclusions& other) const;

private:
    std::uint32_t number_of(std::string_view reason);

    std::vector<Entry> entries_;
    std::vector<std::string> texts_;  // each reason once, in order of first use
    std::uint32_t last_ = 0;          // the number given last: neighbours mostly share it
};

}  // namespace korvale::programs

namespace korvale::json {
// An object from contact id to reason text, read as an ordered map is.
template <>
struct Codec<programs::Exclusions> {
    using Wire = std::map<Uuid, std::string>;
    static std::expected<programs::Exclusions, std::string> decode(Wire&& wire) {
        programs::Exclusions out;
        for (const auto& [id, reason] : wire) out.set(id, reason);
        return out;
    }
    static Wire encode(const programs::Exclusions& exclusions) {
        Wire out;
        for (const auto& [id, reason] : exclusions) out.emplace_hint(out.end(), id, reason);
        return out;
    }
    template <class E>
    static void encode_to(E& e, const programs::Exclusions& exclusions) {
        e.begin_object();
        for (const auto& [id, reason] : exclusions) {
            const auto text = id.text();
            e.key(std::string_view(text.data(), text.size()));
            e.string(reason);
        }
        e.end_object();
    }
};
}  // namespace korvale::json
