#pragma once
// The Logbook of the World's report download faked on 127.0.0.1 over the
// FakeHttps kit: GET /lotwuser/lotwreport.adi with the login, password and
// since in the query, answered as LoTW does: an ADIF report with its text
// preamble, an APP_LoTW_LASTQSL header field and one record per
// confirmation received at or after the since; a wrong login or password
// gets LoTW's HTML page with status 200. Switches give an empty report, a
// download cut short or a maintenance page.
//
//   TestAuthority ca;
//   FakeLotw lotw(ca);
//   lotw.add_account("Q5ABC", "s3cret");
//   lotw.add("Q5ABC", FakeLotwQsl{.call = "Q1ABC", ..., .rxqsl = "2024-05-02 11:22:33"});
//   auto service = lotw::lotw_report_service(http::curl_client_trusting(ca.ca_file()), lotw.origin());
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_https.hpp"

namespace korvale::testing_support {

// One confirmation LoTW holds for an account.
struct FakeLotwQsl {
    std::string station_callsign{};  // empty: the record names none
    std::string call{}, band{}, mode{}, submode{};
    std::string qso_date{};  // YYYYMMDD
    std::string time_on{};   // HHMMSS, or HHMM
    std::string qslrdate{};  // YYYYMMDD as LoTW writes it; empty: left out
    std::string rxqsl{};     // "YYYY-MM-DD HH:MM:SS", when LoTW received the confirmation
};

// One request as the fake read it: the query pairs, decoded, in order.
struct FakeLotwRequest {
    std::vector<std::pair<std::string, std::string>> query;
    std::string raw_query;  // as sent
    std::string user_agent;
    std::string value(std::string_view key) const;  // the first pair of that key; empty when absent
};

struct FakeLotwSwitches {
    bool empty_report = false;      // the header and no record, whatever is held
    bool maintenance_page = false;  // status 200 with an HTML page and no ADIF
    // Every answer declares its whole body, sends this many bytes, closes.
    std::optional<std::size_t> cut_after{};
    // Written as the header's APP_LoTW_LASTQSL in place of the newest rxqsl
    // of the report; an empty text leaves the field out.
    std::optional<std::string> last_qsl{};
};

class FakeLotw {
public:
    explicit FakeLotw(const TestAuthority& authority);
    ~FakeLotw();
    FakeLotw(const FakeLotw&) = delete;
    FakeLotw& operator=(const FakeLotw&) = delete;

    std::string origin() const;  // the base address; the report is origin() + "/lotwuser/lotwreport.adi"

    void add_account(std::string login, std::string password);
    // A confirmation of the account's; qsls keep the order they were added in.
    void add(const std::string& login, FakeLotwQsl qsl);
    void set_switches(FakeLotwSwitches switches);

    // The report the fake gives the account for a since, as sent.
    std::string report(const std::string& login, const std::string& since) const;
    std::vector<FakeLotwRequest> requests() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    FakeHttps server_;
};

}  // namespace korvale::testing_support
