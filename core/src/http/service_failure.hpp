#pragma once
// An exchange with an outside service that failed on the way (no answer,
// no answer in time, an answer that broke off), as the operator reads it:
// in the interface language, with the client's own description kept in
// the chain for the log. Such errors carry kServiceFailure, so a screen can
// tell the service's failure from a refusal of its own.
#include "base/error.hpp"
#include "http/client.hpp"

namespace korvale::http {

extern const ErrorMark kServiceFailure;

Error service_failure(const Failure& failure);

}  // namespace korvale::http
