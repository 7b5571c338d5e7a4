#pragma once
// JSON form of a change: {"kind": name, "qso": content}, content omitted for
// a delete. The reader takes the members in either order (content that
// comes first is held until the kind is known) and the two-element array
// [kind, content].
//
// The kit's tagged variants do not cover a content key that may precede
// its tag, so Change plugs into the kit through the read_into / write_from
// overloads below, which the kit's field readers and writers find by
// argument-dependent lookup.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "model/change.hpp"
#include "model/confirmation_json.hpp"
#include "model/erased_event_json.hpp"
#include "model/qso_json.hpp"

namespace korvale::model {

constexpr auto json_enum(json::type_t<ChangeKind>) {
    return json::enumeration<ChangeKind>({{ChangeKind::put, "put"},
                                          {ChangeKind::delete_, "delete"},
                                          {ChangeKind::restore, "restore"},
                                          {ChangeKind::purge, "purge"},
                                          {ChangeKind::confirm, "confirm"}});
}

namespace change_json {

inline constexpr std::string_view kExpecting = "adjacently tagged enum Change";
inline constexpr std::string_view kDeleteExpecting = "unit variant Change::Delete";
inline constexpr std::array<std::string_view, 2> kKeys{"kind", "qso"};

inline int member_of(std::string_view key) {
    if (key == "kind") return 0;
    if (key == "qso") return 1;
    json::fail(json::msg::unknown_field(key, kKeys.data(), kKeys.size()));
}

template <class S>
ChangeKind read_kind(S& s) {
    if constexpr (S::is_text) {
        const int c = s.reader().peek_ws();
        if (c >= 0 && c != '"' && c != '{') s.reader().invalid_type("variant identifier");
    } else {
        // buffered content may name the kind by its index
        if (S::buffered && s.current().is_integer()) {
            const json::Value& v = s.current();
            if (v.kind() == json::Value::Kind::unsigned_integer && v.as_u64() < 5)
                return static_cast<ChangeKind>(v.as_u64());
            s.fail_now(json::msg::invalid_value(json::describe(v, "unit value"), "variant index 0 <= i < 5"));
        }
    }
    return json::detail::read_enum(s, json::detail::enum_of<ChangeKind>);
}

template <class S>
void read_content(S& s, ChangeKind kind, Change& out) {
    switch (kind) {
    case ChangeKind::put:
    case ChangeKind::restore: {
        Qso q;
        json::detail::read_into(s, q);
        out = kind == ChangeKind::put ? put_change(std::move(q)) : restore_change(std::move(q));
        return;
    }
    case ChangeKind::delete_:
        // only null: the buffered reader's "{} as unit" does not apply here
        if constexpr (S::is_text) {
            // the whole value is read first, so the error stands after it
            if (!s.null()) {
                json::Value v;
                s.reader().parse_value(v, false);
                s.fail_now(json::msg::invalid_type(json::describe(v, "null"), kDeleteExpecting));
            }
        } else {
            if (!s.null()) s.invalid_type(kDeleteExpecting);
        }
        out = delete_change();
        return;
    case ChangeKind::purge: {
        std::vector<ErasedEvent> erased;
        json::detail::read_into(s, erased);
        out = purge_change(std::move(erased));
        return;
    }
    case ChangeKind::confirm: {
        Confirmation c;
        json::detail::read_into(s, c);
        out = confirm_change(std::move(c));
        return;
    }
    }
}

template <class S>
void read_object(S& s, typename S::Cursor& c, Change& out) {
    std::string_view key;
    if (!s.next_key(c, key)) json::fail(json::msg::missing_field("kind"));
    if (member_of(key) == 0) {
        s.value(c);
        const ChangeKind kind = read_kind(s);
        if (!s.next_key(c, key)) {
            if (kind != ChangeKind::delete_) json::fail(json::msg::missing_field("qso"));
            out = delete_change();
            return;
        }
        if (member_of(key) == 0) json::fail(json::msg::duplicate_field("kind"));
        s.value(c);
        read_content(s, kind, out);
    } else {
        s.value(c);
        // the content is held as buffered content until the kind is known
        std::optional<json::Value> held_text;
        const json::Value* held = nullptr;
        if constexpr (S::is_text) {
            held_text.emplace();
            s.reader().parse_value(*held_text, false);
            held = &*held_text;
        } else {
            held = &s.current();
        }
        if (!s.next_key(c, key)) json::fail(json::msg::missing_field("kind"));
        if (member_of(key) == 1) json::fail(json::msg::duplicate_field("qso"));
        s.value(c);
        const ChangeKind kind = read_kind(s);
        if constexpr (S::is_text) {
            json::detail::BufferedSource sub(*held);
            read_content(sub, kind, out);
        } else {
            s.at(*held);
            read_content(s, kind, out);
        }
    }
    if (s.next_key(c, key)) {
        const int again = member_of(key);
        json::fail(json::msg::duplicate_field(kKeys[static_cast<std::size_t>(again)]));
    }
}

template <class S>
void read_array(S& s, typename S::Cursor& c, Change& out) {
    if (!s.next_element(c)) json::fail(json::msg::invalid_length(0, kExpecting));
    const ChangeKind kind = read_kind(s);
    if (!s.next_element(c)) json::fail(json::msg::invalid_length(1, kExpecting));
    read_content(s, kind, out);
    s.seq_rest(c, 2);
}

}  // namespace change_json

template <class S>
void read_into(S& s, Change& out, std::string_view = {}) {
    auto c = s.begin_struct(change_json::kExpecting);
    try {
        if (c.form == json::Form::map)
            change_json::read_object(s, c, out);
        else
            change_json::read_array(s, c, out);
    } catch (json::Failure& f) {
        s.abandon(c, f);
        throw;
    }
    s.end(c);
}

template <class E>
void write_from(E& e, const Change& change) {
    e.begin_object();
    e.key("kind");
    e.string(change_kind_name(change.kind()));
    std::visit(
        [&](const auto& alt) {
            using A = std::decay_t<decltype(alt)>;
            if constexpr (std::is_same_v<A, PutChange> || std::is_same_v<A, RestoreChange>) {
                e.key("qso");
                json::detail::write_from(e, alt.qso);
            } else if constexpr (std::is_same_v<A, PurgeChange>) {
                e.key("qso");
                json::detail::write_from(e, alt.erased);
            } else if constexpr (std::is_same_v<A, ConfirmChange>) {
                e.key("qso");
                json::detail::write_from(e, alt.confirmation);
            }
        },
        change.value);
    e.end_object();
}

Change read_change_json(std::string_view text);
Change read_change_bytes(ByteView bytes);
Change read_change_buffered(const json::Value& value);
void write_change_json(const Change& change, std::string& out);
std::optional<std::size_t> change_compact_size(const Change& change, std::size_t budget);
json::Value change_to_value(const Change& change);
std::string change_canonical(const Change& change);

}  // namespace korvale::model
