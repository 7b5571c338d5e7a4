#pragma once
// The reading form of a request: every kind in one variant, in kind-number
// order, with the table that names them. Only the request reader and the
// front end's declarations use it, and neither builds one: the reader builds
// each kind inside its area of a Request, the variant of the areas
// (requests/request.hpp), which is what the rest of the back end holds.
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/request.hpp"

namespace korvale::requests {

using RequestForm = VariantOf<Kinds>;

constexpr auto json_variants(json::type_t<RequestForm> form) { return kind_variants(form); }

}  // namespace korvale::requests
