/*
 * Builds both sides of a receive test: contacts and accounts in a logbook, and the report text to
 * be matched against them. Accounts are split in two, with the password in the secure storage and
 * the logbook's metadata holding the login and the id of that secret. Report records are plain
 * name and value pairs that adif_report turns into ADIF text, so a test can alter or drop a field
 * before rendering. After a receive, field reads back what the contact now holds.
 */
#pragma once
// A logbook with LoTW accounts for the receive tests, and the ADIF of a
// report as LoTW writes it.
#include <map>
#include <string>
#include <vector>

#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/receive_account.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::lotw::testing {

inline model::Qso contact(std::string call, std::string start, std::string band = "20m", std::string mode = "CW",
                          std::string station = "Q5ABC") {
    // The operator is copied from the contact's own station callsign, because the parameter has
    // already been moved from.
    model::Qso q;
    q.station_callsign = std::move(station);
    q.operator_ = q.station_callsign;
    q.call = std::move(call);
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    return q;
}

// One record of a report: ADIF fields by name, written in this order.
using ReportRecord = std::vector<std::pair<std::string, std::string>>;

// The default band is upper case here and lower case in contact(), so with the defaults a match
// has to ignore the case of the band.
inline ReportRecord qsl(std::string call, std::string date, std::string time, std::string rxqsl,
                        std::string band = "20M", std::string mode = "CW", std::string qslrdate = "20240502") {
    return {{"CALL", std::move(call)},         {"BAND", std::move(band)},           {"MODE", std::move(mode)},
            {"QSO_DATE", std::move(date)},     {"TIME_ON", std::move(time)},        {"QSL_RCVD", "Y"},
            {"QSLRDATE", std::move(qslrdate)}, {"APP_LoTW_RXQSL", std::move(rxqsl)}};
}

inline std::string adif_report(const std::string& last_qsl, const std::vector<ReportRecord>& records) {
    // The length is the value's size in bytes, as in <CALL:6>DL1XYZ; a non-ASCII letter counts
    // more than once.
    auto field = [](const std::string& name, const std::string& value) {
        return "<" + name + ":" + std::to_string(value.size()) + ">" + value + "\n";
    };
    std::string out = "ARRL Logbook of the World Status Report\n";
    // An empty last_qsl leaves the field out of the header altogether instead of writing it with
    // length 0.
    if (!last_qsl.empty()) out += field("APP_LoTW_LASTQSL", last_qsl);
    out += "<eoh>\n";
    for (const ReportRecord& r : records) {
        for (const auto& [name, value] : r) out += field(name, value);
        out += "<eor>\n";
    }
    return out;
}

class ReceiveLogbook : public logbooks::testing::OpenLogbook {
public:
    void SetUp() override {
        OpenLogbook::SetUp();
        set_message_language(1);
    }
    // Puts back 0 so that the choice made in SetUp does not carry over to later tests in the same
    // process.
    void TearDown() override { set_message_language(0); }

    // An account whose password sits in the secure storage.
    Uuid add_account(const std::string& login, const std::string& password, std::string since = {}) {
        // The whole account map is loaded, extended and stored again, so accounts added earlier
        // survive. The same login added twice ends up pointing at the newer secret.
        Accounts accounts = load_lotw_accounts(s().connection);
        const Uuid secret = new_uuid_v4();
        storage_.store->create(secret, as_bytes(password));
        accounts[login] = Account{secret, std::move(since)};
        store::put_meta(s().connection, store::meta_key::lotw_accounts, accounts);
        return secret;
    }
    Accounts accounts() { return load_lotw_accounts(s().connection); }

    std::string field(const Uuid& id, const std::string& name) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(s(), id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find(name);
        return it == fields.end() ? "-" : it->second;
    }
};

}  // namespace korvale::lotw::testing
