#pragma once
// The LoTW report download as a service object: one operation that asks
// the Logbook of the World for an account's confirmations since a date and
// gives the reply body as text. The receive never touches HTTP itself;
// tests put a fake behind the table.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "http/client.hpp"

namespace korvale::lotw {

inline constexpr std::string_view kReportPath = "/lotwuser/lotwreport.adi";
inline constexpr std::string_view kDefaultSince = "1900-01-01";

struct ReportLimits {
    std::chrono::milliseconds connect{std::chrono::seconds(15)};
    std::chrono::milliseconds total{std::chrono::seconds(300)};
    std::uint64_t cap = 134'217'728;  // reply bytes; exactly this many is taken
};

// lotw_report_request(login, password, since) throws korvale::Error with
// one of the download messages; an empty since asks from kDefaultSince.
// Any 2xx body comes back as text, a report or not.
struct LotwReportService {
    std::function<std::string(std::string_view login, std::string_view password, std::string_view since)>
        lotw_report_request;
};

// base + kReportPath + "?" and the six query pairs. The result carries the
// password: it must never reach a log or an error text.
std::string lotw_report_url(std::string_view base, std::string_view login, std::string_view password,
                            std::string_view since);

// One blocking exchange through client. Nothing survives the call; the
// address (which carries the password) is wiped before it returns.
std::string lotw_report_blocking(const http::Client& client, std::string_view base, std::string_view login,
                                 std::string_view password, std::string_view since, const ReportLimits& limits = {});

// The service over a client and a base address (tests: a client trusting
// the test authority and the fake's origin).
LotwReportService lotw_report_service(http::Client client, std::string base, ReportLimits limits = {});
// The one shared production service: the real client and
// http::service_base(lotw), read when each exchange starts.
const LotwReportService& production_lotw_report_service();

}  // namespace korvale::lotw
