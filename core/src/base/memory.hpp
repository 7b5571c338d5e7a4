#pragma once
// Giving the heap a large job left free back to the system, so that the
// process shrinks again once the job's passing structures are gone.

namespace korvale {

// Returns the free pages of every heap arena to the system (malloc_trim).
// Takes a few milliseconds on a large heap: for after big jobs only.
void give_back_free_memory() noexcept;

// Empties the container and frees its storage: assigning {} to a string or
// a vector clears it but keeps its buffer.
template <class Container>
void free_storage(Container& container) noexcept {
    Container().swap(container);
}

// Sets the heap up for a long-lived process whose work comes in parallel
// bursts. Call first thing in main, before any thread starts.
void set_up_process_heap() noexcept;

}  // namespace korvale
