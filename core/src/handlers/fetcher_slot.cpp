#include "handlers/fetcher_slot.hpp"

#include <cstdint>
#include <string>

#include "base/error.hpp"

namespace korvale::handlers {

namespace {
struct NoFetcher final : http::WebFetcher {
    [[noreturn]] static std::string refuse() { throw Error("no web access in this logbook session"); }
    std::string fetch_text(const std::string&) const override { refuse(); }
    std::string fetch_text_within(const std::string&, std::chrono::milliseconds) const override { refuse(); }
    std::string fetch_large(const std::string&, std::uint64_t) const override { refuse(); }
};
}  // namespace

std::shared_ptr<const http::WebFetcher> WebFetcherSlot::get() const {
    std::lock_guard lock(mutex_);
    if (fetcher_) return fetcher_;
    static const auto none = std::make_shared<NoFetcher>();
    return none;
}

// Setting null brings the refusals back. A caller that took a pointer earlier keeps that fetcher
// alive.
void WebFetcherSlot::set(std::shared_ptr<const http::WebFetcher> fetcher) {
    std::lock_guard lock(mutex_);
    fetcher_ = std::move(fetcher);
}

}  // namespace korvale::handlers
