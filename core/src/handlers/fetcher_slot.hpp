#pragma once
// The one fetcher every web client of a logbook (callbook lookups, catalog
// downloads) shares: a session slot that refuses every request until the
// session services set the real one.
#include <memory>
#include <mutex>

#include "http/web_fetch.hpp"

namespace korvale::handlers {

class WebFetcherSlot {
public:
    std::shared_ptr<const http::WebFetcher> get() const;
    void set(std::shared_ptr<const http::WebFetcher> fetcher);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const http::WebFetcher> fetcher_;
};

}  // namespace korvale::handlers
