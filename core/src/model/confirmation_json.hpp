#pragma once
// JSON form of confirmations: the rows of table confirmations and the
// content of confirm changes.
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "json/json.hpp"
#include "model/confirmation.hpp"

namespace korvale::model {

constexpr auto json_record(json::type_t<Confirmation>) {
    return json::record<Confirmation>(
        "Confirmation",  //
        json::field("channel", &Confirmation::channel), json::field("fields", &Confirmation::fields),
        json::defaulted("replaces", &Confirmation::replaces).omit_if_empty(),
        json::defaulted("matched", &Confirmation::matched).omit_if_none());
}

Confirmation read_confirmation(std::string_view text);
Confirmation read_confirmation_bytes(ByteView bytes);
Confirmation read_confirmation_value(const json::Value& value);
void write_confirmation_compact(const Confirmation& c, std::string& out);
json::Value confirmation_to_value(const Confirmation& c);
std::string write_confirmation_canonical(const Confirmation& c);

}  // namespace korvale::model
