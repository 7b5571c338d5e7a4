#pragma once
// Local spares of one QRZ entry: of a group of live contacts that share one
// ContactKey, every contact but the one created first goes to the trash.
#include <vector>

#include "base/ids.hpp"
#include "logbooks/batches.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

// The moves to the trash, group by group; a group of fewer than two live
// contacts, or of contacts with different keys, gives none. An id that does
// not read fails the whole selection.
std::vector<logbooks::Correction> qrz_spare_contacts(store::Store& store, const std::vector<std::vector<Uuid>>& groups);

}  // namespace korvale::qrz
