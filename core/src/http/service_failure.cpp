/*
 * Turns a failed exchange into one marked Error whose message depends on how far the exchange got.
 */
#include "http/service_failure.hpp"

#include "base/messages.hpp"

namespace korvale::http {

const ErrorMark kServiceFailure{"service failure"};

namespace {

constexpr Message kServiceUnreachable{"nie udało się połączyć z usługą", "the service could not be reached"};
constexpr Message kServiceTimedOut{"usługa nie odpowiedziała w czasie", "the service did not answer in time"};
constexpr Message kServiceBrokeOff{"odpowiedź usługi się urwała", "the service's answer broke off"};

}  // namespace

Error service_failure(const Failure& failure) {
    // The timeout test comes first, so a timeout while exchanging reads as no answer in time, not
    // as broken off. Without a timeout, a failure at any other stage counts as unreachable.
    const Message& what = failure.timed_out                    ? kServiceTimedOut
                          : failure.stage == Stage::exchanging ? kServiceBrokeOff
                                                               : kServiceUnreachable;
    return Error(tr(what), Error(failure.description), kServiceFailure);
}

}  // namespace korvale::http
