#pragma once
// The production service objects of the outside services, the ones every
// session the application opens talks to.
#include "handlers/services/outside_services.hpp"

namespace korvale::composition {

handlers::OutsideServices production_outside_services();

}  // namespace korvale::composition
