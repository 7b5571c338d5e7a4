#pragma once
// The session fixture of the handlers' tests, under the name the dispatch
// tests know it by, and the QRZ key of the service arms' tests.
#include <string>

#include "composition/support/session_fixture.hpp"

namespace korvale::dispatch::testing {

using handlers::testing::SessionTest;

inline const std::string kQrzKey = "Qk7f-93Xa-L0gB";

}  // namespace korvale::dispatch::testing
