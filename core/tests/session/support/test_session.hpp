#pragma once
// A logbook session with nothing of the request handlers behind it: what
// the registry asks of a session that takes them answers empty.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/session.hpp"

namespace korvale::session::testing {

class TestSession final : public Session {
public:
    using Session::Session;
    std::optional<std::string> read_logbook_name() override { return std::nullopt; }
    void discard_unjoined_logbook() override {}
    void remove_logbook_files() override {}
    logbooks::LogbookSummary removal_summary_snapshot() override { return {}; }
    std::vector<logbooks::EquipmentSource> equipment_sources_of(std::string_view) override { return {}; }
};

}  // namespace korvale::session::testing
