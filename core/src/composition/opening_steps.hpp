#pragma once
// The steps every logbook's store takes once, when a session first opens it
// after it was created or migrated.
#include <span>

#include "logbooks/store.hpp"

namespace korvale::composition {

std::span<const logbooks::OpeningStep> store_opening_steps();

}  // namespace korvale::composition
