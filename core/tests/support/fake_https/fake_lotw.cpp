// The fake LoTW report. It reads the query and writes the ADIF on its own
// so that the tests check the client against an independent reading, not
// against the client's own code.
#include "support/fake_lotw.hpp"

#include <mutex>

namespace korvale::testing_support {

namespace {

// Answers one GET route with an HTML page or an ADIF report built from accounts and confirmations
// held in memory. FakeLotw and the route's handler share one State, whose mutex guards both the
// test's calls and the server's answers. A request is parsed and kept first; then the switches,
// the account and the query choose between a page and State::report. The public report() ends in
// the same State::report, so its text matches the body served for the same login and since.
void put(std::string& out, std::string_view name, const std::string& value, std::string_view comment = {}) {
    // An empty value drops the whole field, so a confirmation without a submode gets no SUBMODE
    // tag at all.
    if (value.empty()) return;
    out += "<";
    out += name;
    // The length covers the value alone, so a trailing comment lies outside the field: CALL with
    // Q1ABC is written with length 5.
    out += ":" + std::to_string(value.size()) + ">" + value;
    if (!comment.empty()) {
        out += " // ";
        out += comment;
    }
    out += "\n";
}

// LoTW's answer to a login or password it does not know.
constexpr std::string_view kRefusedPage =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head><title>Logbook of the "
    "World</title></head>\n<body><h3>ARRL Logbook of the World</h3>\n<p><b>Username/password incorrect</b></p>\n"
    "</body></html>\n";
constexpr std::string_view kMaintenancePage =
    "<html><head><title>LoTW</title></head><body><p>Logbook of the World is down for maintenance.</p></body></html>\n";

}  // namespace

std::string FakeLotwRequest::value(std::string_view key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return {};
}

struct FakeLotw::State {
    mutable std::mutex mutex;
    std::map<std::string, std::string> passwords;  // by upper-case login
    std::map<std::string, std::vector<FakeLotwQsl>> qsls;
    FakeLotwSwitches switches;
    std::vector<FakeLotwRequest> requests;

    Route answer(const RecordedRequest& recorded) {
        // Held until the route is built. report() below relies on it and must not lock again,
        // since std::mutex is not recursive.
        std::lock_guard lock(mutex);
        FakeLotwRequest request{read_form(recorded.query), recorded.query, recorded.header("User-Agent")};
        // Kept before the outcome is decided, so refused logins and maintenance answers show up in
        // requests() too.
        requests.push_back(request);
        Route route{.content_type = "text/html"};
        // Set ahead of the branches, so the HTML pages are cut short as well.
        route.truncate_after = switches.cut_after;
        // Upper-cased as add_account() does, so the login matches in either case; the password
        // must match exactly.
        const std::string login = fake_upper(request.value("login"));
        const auto known = passwords.find(login);
        if (switches.maintenance_page) {
            route.body = kMaintenancePage;
        } else if (known == passwords.end() || known->second != request.value("password") ||
                   request.value("qso_query") != "1") {
            route.body = kRefusedPage;
        } else {
            route.content_type = "application/x-arrl-adif";
            // Without qso_qslsince the since is empty, which sorts before all other text, so every
            // confirmation is chosen.
            route.body = report(login, request.value("qso_qslsince"));
        }
        return route;
    }

    // The caller holds the mutex: chosen points into qsls, and a concurrent add() could move those
    // elements.
    std::string report(const std::string& login, const std::string& since) const {
        std::vector<const FakeLotwQsl*> chosen;
        std::string newest;
        if (const auto it = qsls.find(login); it != qsls.end() && !switches.empty_report) {
            // LoTW counts the since itself in: a confirmation received at
            // that very second comes again
            for (const FakeLotwQsl& q : it->second) {
                // Text order is time order for this fixed-width form. A bare date also works:
                // "2024-05-02" sorts before "2024-05-02 00:00:00", so that whole day is kept.
                if (q.rxqsl < since) continue;
                chosen.push_back(&q);
                // Confirmations stay in the order they were added, so the last one chosen need not
                // be the newest.
                if (q.rxqsl > newest) newest = q.rxqsl;
            }
        }
        // An unset switch falls back to newest, while a set but empty one stays empty and put()
        // leaves the field out. An empty report without the switch has no LASTQSL either.
        const std::string last = switches.last_qsl.value_or(newest);
        std::string out = "ARRL Logbook of the World Status Report\nGenerated at 2024-06-01 10:00:00\nfor " + login +
                          "\nQuery:\n    QSL ONLY: YES\nQSL RX SINCE: " + since + " (user supplied value)\n\n";
        put(out, "PROGRAMID", "LoTW");
        put(out, "APP_LoTW_LASTQSL", last);
        put(out, "APP_LoTW_NUMREC", std::to_string(chosen.size()));
        out += "<eoh>\n";
        for (const FakeLotwQsl* q : chosen) {
            out += "\n";
            put(out, "APP_LoTW_OWNCALL", login);
            put(out, "STATION_CALLSIGN", q->station_callsign);
            put(out, "CALL", q->call);
            put(out, "BAND", q->band);
            put(out, "MODE", q->mode);
            put(out, "SUBMODE", q->submode);
            put(out, "QSO_DATE", q->qso_date);
            put(out, "TIME_ON", q->time_on);
            put(out, "QSL_RCVD", "Y");
            put(out, "QSLRDATE", q->qslrdate);
            put(out, "APP_LoTW_RXQSL", q->rxqsl, "QSL record matched/modified at LoTW");
            out += "<eor>\n";
        }
        return out;
    }
};

FakeLotw::FakeLotw(const TestAuthority& authority) : state_(std::make_shared<State>()), server_(authority) {
    // The handler holds its own shared_ptr, so State lives as long as the route does.
    server_.route("GET", "/lotwuser/lotwreport.adi",
                  Route{.handler = [state = state_](const RecordedRequest& r) { return state->answer(r); }});
}

FakeLotw::~FakeLotw() = default;

std::string FakeLotw::origin() const { return server_.origin(); }

void FakeLotw::add_account(std::string login, std::string password) {
    std::lock_guard lock(state_->mutex);
    state_->passwords[fake_upper(std::move(login))] = std::move(password);
}

void FakeLotw::add(const std::string& login, FakeLotwQsl qsl) {
    std::lock_guard lock(state_->mutex);
    // Needs no account: the list is created on first use, but requests for it are refused until
    // add_account() is called.
    state_->qsls[fake_upper(login)].push_back(std::move(qsl));
}

void FakeLotw::set_switches(FakeLotwSwitches switches) {
    std::lock_guard lock(state_->mutex);
    state_->switches = std::move(switches);
}

std::string FakeLotw::report(const std::string& login, const std::string& since) const {
    std::lock_guard lock(state_->mutex);
    // Checks no password and ignores maintenance_page and cut_after; empty_report and last_qsl
    // still apply.
    return state_->report(fake_upper(login), since);
}

std::vector<FakeLotwRequest> FakeLotw::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

}  // namespace korvale::testing_support
