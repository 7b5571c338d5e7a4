#include "base/memory.hpp"

#include <malloc.h>

#include "base/threads.hpp"

namespace korvale {

void give_back_free_memory() noexcept { malloc_trim(0); }

void set_up_process_heap() noexcept {
    // glibc gives each new thread an arena of its own, up to eight per
    // online core. Every arena keeps the partly used pages its threads
    // leave between the objects that outlive them (the contact cache is
    // built on many short-lived threads), and malloc_trim cannot give those
    // back. One arena per core the process may run on, and one for the
    // thread that gathers the workers' results, keeps the workers apart.
    mallopt(M_ARENA_MAX, static_cast<int>(usable_cores()) + 1);
}

}  // namespace korvale
