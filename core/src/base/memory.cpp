#include "base/memory.hpp"

#include <malloc.h>

namespace korvale {

void give_back_free_memory() noexcept { malloc_trim(0); }

}  // namespace korvale
