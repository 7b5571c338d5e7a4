#pragma once
// The sending view over the store's current views, each shared as the
// contact cache shares them.
#include <memory>
#include <optional>
#include <vector>

#include "logbooks/view_queries.hpp"
#include "lotw/sending_view.hpp"

namespace korvale::lotw::testing {

inline std::vector<model::SharedView> shared_views(store::Store& store) {
    std::vector<model::SharedView> out;
    for (model::QsoView& v : logbooks::current_qso_views(store))
        out.push_back(std::make_shared<const model::QsoView>(std::move(v)));
    return out;
}

inline LotwSendingView sending(store::Store& store, const std::optional<model::UuidSet>& ids = std::nullopt) {
    return lotw_sending(store, shared_views(store), ids);
}

}  // namespace korvale::lotw::testing
