#pragma once
// A QRZ Logbook API faked on 127.0.0.1 over the FakeHttps kit: POST /api
// with a form body (KEY, ACTION = STATUS, FETCH, INSERT or DELETE, then
// OPTION, ADIF or LOGIDS), answered in the service's NAME=value&... form
// from a logbook kept in memory. Switches make it refuse the key, lack a
// subscription, refuse duplicates or chosen inserts, answer slowly or cut
// its answer off.
//
//   TestAuthority ca;
//   FakeQrz qrz(ca, "ABCD-1234");
//   qrz.add({{"CALL", "SP5XYZ"}, {"QSO_DATE", "20240501"}, {"TIME_ON", "1200"}, ...});
//   auto service = qrz::qrz_logbook_service(http::curl_client_trusting(ca.ca_file()), qrz.origin());
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_https.hpp"

namespace korvale::testing_support {

// One entry of the fake logbook: ADIF fields by upper-case name.
struct FakeQrzEntry {
    std::uint64_t logid = 0;
    std::map<std::string, std::string> fields;
    bool confirmed = false;  // APP_QRZLOG_STATUS C, else N
};

// One request as the fake read it: the form fields, decoded, in order.
struct FakeQrzRequest {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string body;  // as sent
    // The first field of that name; empty when absent.
    std::string field(std::string_view name) const;
};

struct FakeQrzSwitches {
    bool wrong_key = false;         // every key: AUTH "invalid api key <key>"
    bool no_subscription = false;   // AUTH "user does not have a valid QRZ subscription"
    bool refuse_duplicates = true;  // INSERT of a contact it holds: FAIL, duplicate
    // INSERTs that fail with FAIL "Unable to add QSO to database", by their
    // number among the INSERTs received (1 for the first).
    std::set<std::size_t> failing_inserts{};
    // Every answer's head held back this long.
    std::optional<std::chrono::milliseconds> slow{};
    // Every answer declares its whole body, sends this many bytes, closes.
    std::optional<std::size_t> cut_after{};
};

class FakeQrz {
public:
    FakeQrz(const TestAuthority& authority, std::string key);
    ~FakeQrz();
    FakeQrz(const FakeQrz&) = delete;
    FakeQrz& operator=(const FakeQrz&) = delete;

    std::string origin() const;  // the base address; the API is origin() + "/api"
    // The callsign STATUS names as the logbook's owner.
    void set_owner(std::string callsign);

    // Adds an entry under the next log id and gives that id.
    std::uint64_t add(std::map<std::string, std::string> fields, bool confirmed = false);
    std::vector<FakeQrzEntry> entries() const;

    void set_switches(FakeQrzSwitches switches);
    // The next requests get these answers instead of the logbook's, one each,
    // in order (the body of each is sent as it is).
    void answer_next(Route route);

    std::vector<FakeQrzRequest> requests() const;

    // Runs before each request is answered, on the server's thread, outside
    // the fake's lock: a test changes the log there while a send is under way.
    void before_answer(std::function<void(const FakeQrzRequest&)> hook);

private:
    struct State;
    std::shared_ptr<State> state_;
    FakeHttps server_;
};

}  // namespace korvale::testing_support
