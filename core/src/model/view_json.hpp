#pragma once
// JSON forms of contact views and their variants, band rows for the front
// end, and the stored row of a view.
#include <expected>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "model/bands.hpp"
#include "model/change_json.hpp"
#include "model/view.hpp"

namespace korvale::json {
template <>
struct Codec<model::HeadDigest> {
    using Wire = std::string;
    static std::expected<model::HeadDigest, std::string> decode(std::string&& text) { return model::HeadDigest(text); }
    static std::expected<model::HeadDigest, std::string> decode_view(std::string_view text) {
        return model::HeadDigest(text);
    }
    static std::string encode(const model::HeadDigest& head) { return head.text(); }
    template <class E>
    static void encode_to(E& e, const model::HeadDigest& head) {
        std::array<char, 64> buffer;
        if (head.holds_digest())
            json::write_plain_text(e, head.text(buffer));
        else
            e.string(head.text(buffer));
    }
};
}  // namespace korvale::json

namespace korvale::model {

// Views and variants skip members they do not know, so that an older
// reader still reads views written by a newer one.
constexpr auto json_record(json::type_t<Variant>) {
    return json::record<Variant>("Variant",  //
                                 json::field("head", &Variant::head), json::field("author", &Variant::author),
                                 json::field("change", &Variant::change))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<QsoView>) {
    return json::record<QsoView>("QsoView",  //
                                 json::field("id", &QsoView::id), json::field("deleted", &QsoView::deleted),
                                 json::field("conflict", &QsoView::conflict),
                                 json::field("variants", &QsoView::variants),
                                 json::defaulted("stale", &QsoView::stale).omit_if_empty())
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Band>) {
    return json::record<Band>("Band",  //
                              json::field("name", &Band::name), json::field("low_hz", &Band::low_hz),
                              json::field("high_hz", &Band::high_hz));
}

// Every row of the band table, in table order.
json::Value bands_to_value();

// The row of table views, derived from the view alone.
struct ViewRow {
    std::string id;      // 36-character UUID
    std::string json;    // canonical text
    std::string digest;  // lower-case hex SHA-256 of json
    int state = 0;       // 2 in conflict, else 1 deleted, else 0
    // What the newest-first order reads: whether the first variant carries
    // a contact, and that contact's start.
    bool content = false;
    std::string start_utc;
};
ViewRow view_row(const QsoView& view);

}  // namespace korvale::model
