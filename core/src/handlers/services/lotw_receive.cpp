/*
 * Runs one LoTW receive: it hands lotw_receive the date, the progress callback and a deferred list
 * of the log's contacts, then keeps the result as the stored review before returning it. The date
 * and the review's time come from the same clock.
 */
#include "handlers/services/lotw_receive.hpp"

#include "handlers/services/log_contacts.hpp"
#include "handlers/services/reviews.hpp"
#include "lotw/receive.hpp"

namespace korvale::handlers {

confirmations::LotwReceiveResult handle_lotw_receive(session::Session& session, const requests::LotwReceive& request,
                                                     const lotw::LotwReportService& service, const Clock& clock) {
    const std::string today = format_date(clock.now());
    // Declared before the contact list is made, which refers to this store.
    store::Store store = session::open_joined_store(session);
    session::ProgressThrottle reporter = session.progress_reporter();
    const auto result = lotw::lotw_receive(store, service, today, request.everything, session::progress_fn(reporter),
                                           cached_log_contacts(session, store));
    // The confirmations are written by now; a failure to keep the review
    // still fails the request.
    store_review_report(store.connection, "lotw", json::to_value(result), clock);
    return result;
}

}  // namespace korvale::handlers
