/*
 * Pairs each program of the logbook with its kept report and carries out changes to the list. Each
 * operation starts from load_logbook_programs, so the device-only list may be moved into the
 * collection first, and then looks for the program by digest and station. Changes go to the
 * program's setting or to the device-only list, depending on whether it carries a signed envelope.
 * Removing a program also deletes its kept reports.
 */
#include "programs/program_list.hpp"

#include <algorithm>
#include <string>

#include "base/error.hpp"
#include "programs/authoring_messages.hpp"
#include "programs/report.hpp"
#include "programs/results.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::programs {

namespace {

std::vector<Program> local_programs(store::Connection& connection) {
    auto list = store::load_meta<std::vector<Program>>(connection, kLocalProgramsKey);
    return list ? std::move(*list) : std::vector<Program>{};
}

auto named(std::string_view digest, std::string_view station) {
    // The lambda copies the views, not the text, so the predicate must not outlive the strings it
    // was made from.
    return [=](const Program& p) { return p.digest == digest && p.station_callsign == station; };
}

}  // namespace

std::vector<ProgramWithResult> programs_with_results(store::Store& store) {
    return programs_with_results(store, credit_input_digest(store).digest);
}

std::vector<ProgramWithResult> programs_with_results(store::Store& store, std::string_view credit_digest) {
    std::vector<Program> programs = load_logbook_programs(store);
    std::vector<ProgramWithResult> out;
    out.reserve(programs.size());
    for (Program& program : programs) {
        std::optional<Report> report = stored_report(store.connection, program);
        // Worked out before program and report are moved from below. A report is stale when either
        // digest differs; without a report the flag stays false.
        const bool stale =
            report.has_value() && !(report->log_digest == credit_digest && report->program.digest == program.digest);
        out.push_back({std::move(program), std::move(report), stale});
    }
    return out;
}

void remove_program(store::Store& store, std::string_view digest, std::string_view station_callsign) {
    store::Connection& connection = store.connection;
    if (!store::has_context(connection)) throw Error("device has not joined a collection");
    const std::vector<Program> programs = load_logbook_programs(store);
    const auto it = std::find_if(programs.begin(), programs.end(), named(digest, station_callsign));
    if (it == programs.end()) throw Error("program nie jest dodany do tego logu");
    if (!it->signed_) {
        std::vector<Program> local = local_programs(connection);
        std::erase_if(local, named(digest, station_callsign));
        store::put_meta(connection, kLocalProgramsKey, local);
    } else {
        store::write_setting(store, program_setting_key(digest, station_callsign), "removed");
    }
    // Taking the write lock at the start keeps another writer from adding a report between the
    // reading of the rows and their deletion.
    store::Transaction tx(connection, store::Transaction::Kind::immediate);
    const auto rows = store::collect_rows(connection, "SELECT id, json FROM meta WHERE id LIKE 'award_result:%'", {},
                                          [](const store::Statement& s) {
                                              return std::pair{s.text(0), s.text(1)};
                                          });
    std::vector<std::string> gone;
    for (const auto& [id, text] : rows) {
        try {
            const Report report = read_report(text);
            // Matched by the pack's id and not by its digest, so reports made under another
            // version of the same pack for this station go as well.
            if (report.program.rules.id == it->rules.id && report.program.station_callsign == station_callsign)
                gone.push_back(id);
        } catch (const Error&) {
            // a report this version cannot read is not this program's to take
        }
    }
    for (const std::string& id : gone) store::delete_meta(connection, id);
    tx.commit();
}

Program set_program_active(store::Store& store, std::string_view digest, std::string_view station_callsign,
                           bool active) {
    const std::vector<Program> programs = load_logbook_programs(store);
    const auto it = std::find_if(programs.begin(), programs.end(), named(digest, station_callsign));
    if (it == programs.end()) throw Error(std::string(messages::kNotInLogbook));
    // Checked before anything is written, so a failed signature leaves the switch as it was. A
    // program without an envelope fails here too and can therefore only be switched off.
    if (active) signature_verdict(*it);
    store::write_setting(store, program_setting_key(digest, station_callsign), active ? "on" : "off");
    if (!it->signed_) {
        // The setting has no envelope behind it: the device-only list holds
        // this program's switch, so that is where it is turned.
        std::vector<Program> local = local_programs(store.connection);
        for (Program& p : local)
            if (named(digest, station_callsign)(p)) p.active = active;
        store::put_meta(store.connection, kLocalProgramsKey, local);
    }
    // The answer is the program as loaded with the new switch put in; the list is not read again.
    Program out = *it;
    out.active = active;
    return out;
}

}  // namespace korvale::programs

KORVALE_JSON_INSTANTIATE_VALUE(korvale::programs::ProgramWithResult)
