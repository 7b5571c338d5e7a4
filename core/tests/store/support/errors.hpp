#pragma once
#include "support/error_of.hpp"

namespace korvale::store::testing {

using korvale::testing_support::error_of;
using korvale::testing_support::full_error_of;

}  // namespace korvale::store::testing
