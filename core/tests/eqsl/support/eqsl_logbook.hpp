/*
 * Lets a test run the eQSL code on a real logbook while the test itself plays eQSL. A test adds
 * accounts and contacts through the fixture, sets the answer functions of the scripted object and
 * hands its service to the code under test. Each request is first recorded and then answered, so
 * an answer can depend on how many requests came before. Afterwards the test reads the recorded
 * calls, the stored fields and the number of events to see what was sent and what was written.
 */
#pragma once
// A logbook with eQSL accounts for the send and receive tests, and an
// eQSL service object that answers from the test's own functions and
// records what it was asked.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/messages.hpp"
#include "eqsl/accounts.hpp"
#include "eqsl/service.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"

namespace korvale::eqsl::testing {

// Holds its own copies, because the requests arrive as views that need not outlive the call.
struct Call {
    std::string user, password, text;  // text: the ADIF file, or the nickname of an inbox request
};

struct ScriptedEqsl {
    // By default the upload answer is readable but takes nothing, so a test about successful
    // sending has to set its own.
    std::function<std::string(const Call&)> upload = [](const Call&) { return std::string("Result: 0"); };
    std::function<std::string(const Call&)> inbox = [](const Call&) { return std::string(); };
    std::vector<Call> uploads, inboxes;

    // Both functions keep a pointer to this object. It must stay alive and in place for as long as
    // the returned service is used.
    EqslService service() {
        return EqslService{
            .eqsl_upload_request =
                [this](std::string_view u, std::string_view p, std::string_view a) {
                    // Recording comes first, so the call is kept even when the answer throws, and
                    // the answer function already finds it in the list.
                    uploads.push_back({std::string(u), std::string(p), std::string(a)});
                    return upload(uploads.back());
                },
            .eqsl_inbox_request =
                [this](std::string_view u, std::string_view p, std::string_view n) {
                    inboxes.push_back({std::string(u), std::string(p), std::string(n)});
                    return inbox(inboxes.back());
                },
        };
    }
};

// How many records an upload file holds.
inline std::size_t records_in(const std::string& adif) {
    std::size_t n = 0;
    // Searching on from one past the last match finds each end-of-record tag once. The match is
    // case-sensitive, and the header's <EOH> is not counted.
    for (std::size_t at = adif.find("<EOR>"); at != std::string::npos; at = adif.find("<EOR>", at + 1)) ++n;
    return n;
}

class EqslLogbook : public logbooks::testing::OpenLogbook {
protected:
    void SetUp() override {
        OpenLogbook::SetUp();
        set_message_language(1);
    }
    void TearDown() override { set_message_language(0); }  // as English does, over a logbook

    void account(const std::string& user, const std::string& password, const std::string& nickname = "") {
        set_eqsl(s(), user, SecretBytes::from_text(password), nickname);
    }
    // Creates a complete contact in which only the start time must be given. The default station
    // is SP5ABC, so a test that adds an account of that name gets contacts belonging to it.
    Uuid contact(const std::string& start, const std::string& call = "DL1XYZ", const std::string& station = "SP5ABC",
                 const std::string& band = "20m", const std::string& mode = "CW", const std::string& submode = "") {
        model::Qso q;
        q.station_callsign = station;
        q.call = call;
        q.operator_ = station;
        q.start_utc = start;
        q.band = band;
        q.mode = mode;
        q.submode = submode;
        q.rst_sent = "599";
        q.rst_rcvd = "599";
        return create(q);
    }
    // Loads the contact anew on each call, so it shows what is stored after a send. A missing
    // field reads as "-", which keeps it apart from a field stored empty.
    std::string field(const Uuid& id, const std::string& name) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(s(), id);
        const auto& fields = view.variants.front().change.contact()->fields;
        const auto it = fields.find(name);
        return it == fields.end() ? "-" : it->second;
    }
    // Comparing this number before and after a send shows whether anything was written.
    std::int64_t events() { return count("SELECT COUNT(*) FROM events"); }
};

}  // namespace korvale::eqsl::testing
