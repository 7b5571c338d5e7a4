// Stand-in until the HTTPS client lands; removed with that merge.
#include <cstdlib>

#include "base/error.hpp"
#include "http/services.hpp"
#include "lookup/web_fetcher.hpp"

namespace korvale::http {
// The environment is asked on each call and wins over the built-in address. Any service other than
// qrz_xml takes the HamQTH branch.
std::string service_base(Service service) {
    const char* env = std::getenv(service == Service::qrz_xml ? "KORVALE_SERVICE_QRZ_XML" : "KORVALE_SERVICE_HAMQTH");
    if (env) return env;
    return service == Service::qrz_xml ? "https://xmldata.qrz.com" : "https://www.hamqth.com";
}
// The client is built on the first call, which C++ makes thread-safe for a local static, and the
// reference stays valid until exit. Its handler fails at once, without looking at the request or
// the sink.
const Client& curl_client() {
    static const Client c{[](const Request&, Sink&) -> std::expected<Outcome, Failure> {
        return std::unexpected(Failure{Stage::refused, false, "no HTTPS client in this build"});
    }};
    return c;
}
}  // namespace korvale::http

namespace korvale::lookup {
namespace {
// Throws from each fetch, so no caller can mistake an empty text for an answer.
struct NoFetcher final : WebFetcher {
    std::string fetch_text(const std::string&) const override { throw Error("no HTTPS client in this build"); }
    std::string fetch_text_within(const std::string&, std::chrono::milliseconds) const override {
        throw Error("no HTTPS client in this build");
    }
    std::string fetch_large(const std::string&, std::uint64_t) const override {
        throw Error("no HTTPS client in this build");
    }
};
}  // namespace
// The client argument is not used.
std::shared_ptr<const WebFetcher> web_fetcher(http::Client) { return std::make_shared<NoFetcher>(); }
}  // namespace korvale::lookup
