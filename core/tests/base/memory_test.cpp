#include "base/memory.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvale {
namespace {

// The heaps (arenas) glibc has made so far, counted in malloc_info's report.
[[maybe_unused]] std::size_t arena_count() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return 0;
    malloc_info(0, out);
    std::fclose(out);
    std::string report(text, size);
    std::free(text);
    std::size_t count = 0;
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
        ++count;
    return count;
}

TEST(ProcessHeap, ManyThreadsAtOnceShareAFewArenas) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator has no glibc arenas";
#else
    set_up_process_heap();
    const std::size_t before = arena_count();
    ASSERT_GT(before, 0u);
    // Twelve threads allocating at the same time: each would get an arena
    // of its own on a machine with as many cores.
    constexpr int kThreads = 12;
    std::barrier all_allocated(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                auto held = std::make_unique<std::vector<std::string>>(64, std::string(200, 'x'));
                all_allocated.arrive_and_wait();
            });
    }
    EXPECT_LE(arena_count(), std::max<std::size_t>(before, 3));
#endif
}

}  // namespace
}  // namespace korvale
