#pragma once
// The statistics page's request: the log's summary over the contacts the
// filter admits, taken from the session's contact cache.
#include "base/time.hpp"
#include "model/log_filter.hpp"
#include "session/session.hpp"
#include "statistics/statistics.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The cached views counted with the log's confirmation labels, the
// operating settings' own locator (none stored: no locator) and the clock's
// UTC date as today. Errors of the store pass unchanged.
statistics::LogStatistics handle_statistics(session::Session& session, store::Store& store,
                                            const model::LogFilter& filter, const Clock& clock = system_clock());

}  // namespace korvale::handlers
