// The fake QRZ logbook. It reads the form and the ADIF on its own (a few
// lines each) so that the tests check the client against an independent
// reading, not against the client's own code.
#include "support/fake_qrz.hpp"

#include <algorithm>
#include <cctype>

namespace korvale::testing_support {

namespace {

// The first record of ADIF text: <NAME:length[:type]>value ... <eor>.
std::map<std::string, std::string> read_adif_record(std::string_view text) {
    // A name that occurs twice keeps its last value.
    std::map<std::string, std::string> fields;
    std::size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::size_t close = text.find('>', i);
        // A tag that never closes ends the scan; the fields read so far are kept.
        if (close == std::string_view::npos) break;
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        i = close + 1;
        const std::size_t colon = tag.find(':');
        if (colon == std::string_view::npos) {
            // Only EOR ends the record. Another tag without a colon, such as EOH, is skipped, so
            // fields ahead of it land in the same map.
            if (fake_upper(std::string(tag)) == "EOR") break;
            continue;
        }
        const std::string_view rest = tag.substr(colon + 1);
        // Drops an optional type: for CALL:5:S rest is "5:S" and the length is 5.
        const std::size_t length = std::stoul(std::string(rest.substr(0, rest.find(':'))));
        // A length past the end of the text takes what is left, and the next find() then ends the
        // loop.
        fields[fake_upper(std::string(tag.substr(0, colon)))] = std::string(text.substr(i, length));
        // Jumps over the value by its length, so a '<' inside it is not read as a tag.
        i += length;
    }
    return fields;
}

// Writes the fields in the map's name order, then the log id and status, which come from the entry
// itself.
std::string adif_of(const FakeQrzEntry& entry) {
    std::string out;
    auto put = [&out](const std::string& name, const std::string& value) {
        out += "<" + name + ":" + std::to_string(value.size()) + ">" + value;
    };
    for (const auto& [name, value] : entry.fields) put(name, value);
    put("APP_QRZLOG_LOGID", std::to_string(entry.logid));
    put("APP_QRZLOG_STATUS", entry.confirmed ? "C" : "N");
    return out + "<eor>\n";
}

// How the service sends ADIF inside its reply: markup as character references.
std::string html_escape(std::string_view s) {
    // Builds a new string character by character, so the ampersands of references already written
    // are not escaped again.
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Times are compared by their first four characters, so 1200 and 120045 are the same contact.
// Call, band and mode ignore case.
bool same_contact(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    return fake_upper(fake_field(a, "CALL")) == fake_upper(fake_field(b, "CALL")) &&
           fake_field(a, "QSO_DATE") == fake_field(b, "QSO_DATE") &&
           fake_field(a, "TIME_ON").substr(0, 4) == fake_field(b, "TIME_ON").substr(0, 4) &&
           fake_lower(fake_field(a, "BAND")) == fake_lower(fake_field(b, "BAND")) &&
           fake_upper(fake_field(a, "MODE")) == fake_upper(fake_field(b, "MODE"));
}

// "20240501" as "2024-05-01".
std::string dashed(const std::string& date) {
    // Other lengths pass through unchanged, which keeps the substr() offsets in range and an empty
    // date empty.
    if (date.size() != 8) return date;
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

}  // namespace

std::string FakeQrzRequest::field(std::string_view name) const {
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return {};
}

struct FakeQrz::State {
    mutable std::mutex mutex;
    std::string key;
    std::string owner = "N0CALL";
    // Only ever counts up, so the id of a deleted entry is not given out again.
    std::uint64_t next_logid = 1;
    std::vector<FakeQrzEntry> entries;  // in log id order
    FakeQrzSwitches switches;
    std::deque<Route> canned;
    std::vector<FakeQrzRequest> requests;
    std::size_t inserts = 0;
    std::function<void(const FakeQrzRequest&)> hook;

    Route answer(const RecordedRequest& recorded) {
        FakeQrzRequest request{read_form(recorded.body), recorded.body};
        std::function<void(const FakeQrzRequest&)> before;
        {
            // The hook is copied under the lock but run after it is released, so it can call add()
            // or entries() without deadlock. The reply is built afterwards and sees what the hook
            // changed.
            std::lock_guard lock(mutex);
            before = hook;
        }
        if (before) before(request);
        std::lock_guard lock(mutex);
        // Comes after the hook, so requests() called from inside the hook does not list the
        // current request yet.
        requests.push_back(request);
        // A canned answer skips the key check, the slow and cut_after switches and the INSERT
        // count.
        if (!canned.empty()) {
            Route route = std::move(canned.front());
            canned.pop_front();
            return route;
        }
        Route route{.body = reply(request)};
        route.hold_head = switches.slow;
        route.truncate_after = switches.cut_after;
        return route;
    }

    // Runs under the lock taken in answer(), as do the actions it calls; none of them may lock
    // again.
    std::string reply(const FakeQrzRequest& request) {
        const std::string given = request.field("KEY");
        // The key is checked before the subscription, so with both switches on the reply is the
        // invalid key one.
        if (switches.wrong_key || given != key) return "RESULT=AUTH&REASON=invalid api key " + given;
        if (switches.no_subscription) return "RESULT=AUTH&REASON=user does not have a valid QRZ subscription";
        const std::string action = request.field("ACTION");
        if (action == "STATUS") return status();
        if (action == "FETCH") return fetch(request.field("OPTION"));
        if (action == "INSERT") return insert(request.field("ADIF"));
        if (action == "DELETE") return erase(request.field("LOGIDS"));
        return "RESULT=FAIL&REASON=invalid action";
    }

    std::string status() const {
        std::size_t confirmed = 0;
        std::string first, last;
        for (const auto& e : entries) {
            confirmed += e.confirmed ? 1 : 0;
            const std::string date = dashed(fake_field(e.fields, "QSO_DATE"));
            // An empty first means no date yet. Dashed dates sort as text in calendar order, and
            // an empty logbook leaves both dates empty.
            if (first.empty() || date < first) first = date;
            if (date > last) last = date;
        }
        return "RESULT=OK&CALLSIGN=" + owner + "&COUNT=" + std::to_string(entries.size()) +
               "&CONFIRMED=" + std::to_string(confirmed) + "&START_DATE=" + first + "&END_DATE=" + last;
    }

    // The option is a comma-separated list of NAME:value clauses, such as MAX:50,AFTERLOGID:10.
    // Unknown names are ignored, and a repeated clause overrides the earlier one.
    std::string fetch(const std::string& option) const {
        std::string call, from, to, status = "ALL";
        std::uint64_t after = 0;
        std::size_t max = 250;
        std::string_view rest = option;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string clause(rest.substr(0, comma));
            // After the last clause there is no comma, so rest becomes empty and the loop ends.
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            const std::size_t colon = clause.find(':');
            const std::string name = fake_upper(clause.substr(0, colon));
            const std::string value = colon == std::string::npos ? std::string() : clause.substr(colon + 1);
            if (name == "CALL")
                call = fake_upper(value);
            else if (name == "BETWEEN") {
                // BETWEEN:2024-05-01+2024-05-31 gives both ends; without a plus, the one date
                // serves as both and selects a single day.
                const std::size_t plus = value.find('+');
                from = value.substr(0, plus);
                to = plus == std::string::npos ? from : value.substr(plus + 1);
            } else if (name == "MAX")
                max = std::stoul(value);
            else if (name == "AFTERLOGID")
                after = std::stoull(value);
            else if (name == "STATUS")
                status = fake_upper(value);
        }
        std::string adif;
        std::size_t count = 0;
        for (const auto& e : entries) {
            // count rises only for entries that pass all the filters, so the limit applies to
            // matches, not to entries looked at.
            if (count == max) break;
            // The given id itself is included: AFTERLOGID:10 returns entry 10 too, so the next
            // page starts at the last id plus one.
            if (e.logid < after) continue;
            if (!call.empty() && fake_upper(fake_field(e.fields, "CALL")) != call) continue;
            const std::string date = dashed(fake_field(e.fields, "QSO_DATE"));
            // Both ends are included. The bounds are compared as text, so they must be in dashed
            // form like date.
            if (!from.empty() && (date < from || date > to)) continue;
            // Only CONFIRMED narrows the result; other status values let every entry through.
            if (status == "CONFIRMED" && !e.confirmed) continue;
            adif += adif_of(e);
            ++count;
        }
        // No match is reported as FAIL with a zero count and no REASON.
        if (count == 0) return "RESULT=FAIL&COUNT=0";
        return "RESULT=OK&COUNT=" + std::to_string(count) + "&ADIF=" + html_escape(adif);
    }

    std::string insert(const std::string& adif) {
        // Counted before anything can refuse it: with failing_inserts {2}, the second INSERT fails
        // even if the first was a duplicate. INSERTs stopped by the key or subscription check are
        // not counted.
        ++inserts;
        if (switches.failing_inserts.contains(inserts))
            return "RESULT=FAIL&REASON=Unable to add QSO to database: failure&COUNT=0";
        auto fields = read_adif_record(adif);
        if (switches.refuse_duplicates)
            for (const auto& e : entries)
                if (same_contact(e.fields, fields))
                    return "RESULT=FAIL&REASON=Unable to add QSO to database: duplicate&COUNT=0";
        // Taken only once the INSERT is accepted, so a refused one uses up no id. Appending ever
        // higher ids keeps entries in log id order.
        const std::uint64_t logid = next_logid++;
        entries.push_back({logid, std::move(fields), false});
        return "RESULT=OK&LOGID=" + std::to_string(logid) + "&COUNT=1";
    }

    std::string erase(const std::string& logids) {
        std::string done, missing;
        std::string_view rest = logids;
        std::size_t count = 0;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string id(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            // Ids are compared as text, so "007" does not find entry 7.
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const FakeQrzEntry& e) { return std::to_string(e.logid) == id; });
            // Chosen before the erase below, which invalidates the iterator. An id named twice is
            // done the first time and missing the second.
            std::string& list = it == entries.end() ? missing : done;
            if (!list.empty()) list += ',';
            list += id;
            if (it != entries.end()) {
                entries.erase(it);
                ++count;
            }
        }
        // With only entry 1 held, "1,9" gives PARTIAL with COUNT=1, LOGIDS=1 and "not found: 9";
        // entry 1 stays deleted. An empty list gives OK with a zero count.
        if (missing.empty()) return "RESULT=OK&COUNT=" + std::to_string(count) + "&LOGIDS=" + done;
        return "RESULT=PARTIAL&COUNT=" + std::to_string(count) + "&LOGIDS=" + done + "&REASON=not found: " + missing;
    }
};

FakeQrz::FakeQrz(const TestAuthority& authority, std::string key)
    : state_(std::make_shared<State>()), server_(authority) {
    // Set before the route is registered, so no request is checked against an unset key.
    state_->key = std::move(key);
    server_.route("POST", "/api",
                  Route{.handler = [state = state_](const RecordedRequest& r) { return state->answer(r); }});
}

FakeQrz::~FakeQrz() = default;

std::string FakeQrz::origin() const { return server_.origin(); }

void FakeQrz::set_owner(std::string callsign) {
    std::lock_guard lock(state_->mutex);
    state_->owner = std::move(callsign);
}

// Puts the entry in directly, without the duplicate check, failing_inserts or the INSERT count,
// but draws its id from the same counter as INSERT.
std::uint64_t FakeQrz::add(std::map<std::string, std::string> fields, bool confirmed) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t logid = state_->next_logid++;
    state_->entries.push_back({logid, std::move(fields), confirmed});
    return logid;
}

std::vector<FakeQrzEntry> FakeQrz::entries() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries;
}

void FakeQrz::set_switches(FakeQrzSwitches switches) {
    std::lock_guard lock(state_->mutex);
    // Replaces the whole set, so switches not given return to their defaults. The INSERT count
    // goes on, so failing_inserts still counts from the first INSERT.
    state_->switches = std::move(switches);
}

void FakeQrz::answer_next(Route route) {
    std::lock_guard lock(state_->mutex);
    // The hook still runs for a canned answer, and its request is still recorded.
    state_->canned.push_back(std::move(route));
}

void FakeQrz::before_answer(std::function<void(const FakeQrzRequest&)> hook) {
    std::lock_guard lock(state_->mutex);
    // An empty function removes the hook. A request that has already copied the old one still runs
    // it.
    state_->hook = std::move(hook);
}

std::vector<FakeQrzRequest> FakeQrz::requests() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy made under the lock, so the test can read it while the server goes on
    // recording.
    return state_->requests;
}

}  // namespace korvale::testing_support
