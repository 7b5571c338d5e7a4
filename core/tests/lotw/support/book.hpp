/*
 * Prepares a logbook whose stored TQSL path names a placeholder program, for tests that send
 * contacts to LoTW. SetUp creates TQSL's settings folder and the program inside the logbook's
 * temporary folder, while TQSLDIR points at that folder for as long as the fixture lives. Tests
 * add contacts by station callsign and afterwards read back single ADIF fields to see what a send
 * marked.
 */
#pragma once
// A logbook with LoTW's upload settings pointing at a program file and
// TQSL's folder in the test's own temporary folder.
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/settings.hpp"
#include "support/scoped_env.hpp"

namespace korvale::lotw::testing {

class LotwBook : public logbooks::testing::OpenLogbook {
public:
    void SetUp() override {
        OpenLogbook::SetUp();
        std::filesystem::create_directories(tqsl_dir());
        program_ = dir_.path() / "tqsl";
        std::ofstream(program_) << "#!/bin/sh\nexit 0\n";
        set_tqsl(s(), program_.string());
    }

    std::filesystem::path tqsl_dir() const { return dir_.path() / "tqsl-config"; }
    // Replaces the whole file. The folder must already exist, so this works only after SetUp.
    void station_data(const std::string& xml) const { std::ofstream(tqsl_dir() / "station_data") << xml; }

    Uuid contact(const std::string& station, std::map<std::string, std::string> fields = {},
                 std::string start = "2024-05-01T10:00:00Z") {
        model::Qso q = store::testing::sample_qso();
        q.station_callsign = station;
        q.start_utc = std::move(start);
        q.fields = std::move(fields);
        return create(q);
    }

    // The contact's current value of an ADIF field, "-" without it.
    std::string field(const Uuid& id, const std::string& name) {
        // Looks at the front variant, so a contact with several variants shows just one of them.
        const model::QsoView view = logbooks::load_qso_with_confirmations(s(), id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find(name);
        return it == fields.end() ? "-" : it->second;
    }

    std::filesystem::path program_;
    // dir_ belongs to the base class, so it is ready when this initializer runs.
    testing_support::ScopedEnv tqsldir_{"TQSLDIR", (dir_.path() / "tqsl-config").string()};
};

}  // namespace korvale::lotw::testing
