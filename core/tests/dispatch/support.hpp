#pragma once
// The session fixture of the handlers' tests, under the name the dispatch
// tests know it by.
#include "handlers/support/session_fixture.hpp"

namespace korvale::dispatch::testing {

using handlers::testing::SessionTest;

}  // namespace korvale::dispatch::testing
