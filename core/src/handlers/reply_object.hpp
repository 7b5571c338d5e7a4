#pragma once
// Reply objects built member by member; like every JSON value sent to the
// front end they keep their members in ascending key order.
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/json.hpp"

namespace korvale::handlers {

inline json::Value reply_object(std::initializer_list<std::pair<std::string_view, json::Value>> members) {
    json::Value out = json::Value::object();
    for (const auto& [key, value] : members) out.set(std::string(key), value);
    return out;
}

// A JSON array of texts.
template <class Range>
json::Value text_array(const Range& texts) {
    json::Value out = json::Value::array();
    for (const auto& t : texts) out.push_back(json::Value(std::string_view(t)));
    return out;
}

// A large record's reply as the sorted text the page receives, with no
// value tree beside it: one block, which the heap gives back whole once
// the reply is sent, where a tree's many small ones stay behind. The page
// reads it as a T.
template <class T>
class Written {
public:
    using record_type = T;
    explicit Written(const T& record) {
        std::string text;
        json::write_sorted(text, record);
        value_ = json::Value::written(std::move(text));
    }
    json::Value value() && { return std::move(value_); }

private:
    json::Value value_;
};

template <class T>
struct is_written : std::false_type {};
template <class T>
struct is_written<Written<T>> : std::true_type {};
template <class T>
inline constexpr bool is_written_v = is_written<T>::value;

template <class T>
Written<T> written_reply(const T& record) {
    return Written<T>(record);
}

}  // namespace korvale::handlers
