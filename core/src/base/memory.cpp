#include "base/memory.hpp"

#include <malloc.h>

#include <algorithm>

#include "base/threads.hpp"

namespace korvale {

namespace {

constexpr unsigned kWorkerArenas = 2;

}  // namespace

void give_back_free_memory() noexcept { malloc_trim(0); }

void set_up_process_heap() noexcept {
    // glibc gives each new thread an arena of its own, up to eight per
    // online core. Every arena keeps the partly used pages its threads
    // leave between the objects that outlive them (the contact cache is
    // built on many short-lived threads, and a host answers on a pool of
    // them), and malloc_trim cannot give those back: with an arena for each
    // of fifteen cores the host held half as much again as the log needs.
    // Three arenas in all, the main one among them, whatever the number of
    // cores: the threads share them, each through its own thread cache, and
    // the pages one thread leaves free the next reuses.
    mallopt(M_ARENA_MAX, static_cast<int>(std::min(usable_cores(), kWorkerArenas)) + 1);
}

}  // namespace korvale
