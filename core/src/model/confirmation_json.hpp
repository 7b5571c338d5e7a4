#pragma once
// JSON form of confirmations: the rows of table confirmations and the
// content of confirm changes.
#include "json/json.hpp"
#include "model/confirmation.hpp"

namespace korvale::model {

constexpr auto json_record(json::type_t<Confirmation>) {
    return json::record<Confirmation>("Confirmation",  //
                                      json::field("channel", &Confirmation::channel),
                                      json::field("fields", &Confirmation::fields),
                                      json::defaulted("replaces", &Confirmation::replaces).omit_if_empty(),
                                      json::defaulted("matched", &Confirmation::matched).omit_if_none());
}

}  // namespace korvale::model

KORVALE_JSON_EXTERN(korvale::model::Confirmation)
