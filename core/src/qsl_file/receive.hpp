#pragma once
// Receiving a QSL file from the other station: the preview lists, for each
// claim, the operator's own contacts it matches exactly; the accept stores
// the sender's claims, the operator's own claims and one signed match proof
// per chosen pair, and links the sender when asked, all in one transaction
// and only after every choice has been checked against the file and against
// the contacts as the operator saw them. Pinned by
// core/tests/qsl_file/receive_test.cpp.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "claim/records.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::qsl_file {

// One chosen pair: a claim of the file by its digest, the own contact it
// confirms, and that contact's heads as the preview showed them.
struct Selection {
    std::string digest;
    Uuid qso;
    std::vector<std::string> expected_heads;
};

// Reads the file and finds its candidates; writes nothing. A file of this
// logbook's own identity is refused. The log's views are asked for once
// the file is read, and on accepting inside the accept's transaction.
claim::QslPreview preview_qsl_file(store::Store& store, std::string_view text, const model::LogViews& views);
// The same over every view read from `store`, for callers without a session.
claim::QslPreview preview_qsl_file(store::Store& store, std::string_view text);

// 1 to 250 selections; answers their contact ids in the order given,
// including pairs already proven. Nothing is written unless everything is.
std::vector<Uuid> accept_qsl_file(store::Store& store, std::string_view text, std::span<const Selection> selected,
                                  bool recognize, const model::LogViews& views, const Clock& clock = system_clock());
// The same over every view read from `store`, for callers without a session.
std::vector<Uuid> accept_qsl_file(store::Store& store, std::string_view text, std::span<const Selection> selected,
                                  bool recognize, const Clock& clock = system_clock());

}  // namespace korvale::qsl_file
