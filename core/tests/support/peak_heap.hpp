#pragma once
// The most memory this process held at once while a piece of work ran, above
// what it held before: under AddressSanitizer the allocator's own count of
// live bytes, followed through its allocation hooks (its quarantine and
// shadow make resident memory say little); elsewhere the resident peak of
// /proc, reset when counting starts.
#include <atomic>
#include <cstddef>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// The allocator interface of the sanitizer runtime (its header is not
// always installed).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace korvale::testing_support {

class PeakHeap {
public:
    PeakHeap() { start(); }
    // Bytes above the level at the start, at the highest point since.
    std::size_t growth() const {
#if defined(__SANITIZE_ADDRESS__)
        const long peak = state().peak.load();
        return peak > start_ ? static_cast<std::size_t>(peak - start_) : 0;
#else
        const std::size_t peak = status_kib("VmHWM:") * 1024;
        return peak > start_ ? peak - start_ : 0;
#endif
    }

private:
    void start() {
#if defined(__SANITIZE_ADDRESS__)
        State& s = state();
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
        (void)installed;
        const long now = static_cast<long>(__sanitizer_get_current_allocated_bytes());
        s.live.store(now);
        s.peak.store(now);
        start_ = now;
#else
        std::ofstream("/proc/self/clear_refs") << "5";
        start_ = status_kib("VmRSS:") * 1024;
#endif
    }

#if defined(__SANITIZE_ADDRESS__)
    struct State {
        std::atomic<long> live{0};
        std::atomic<long> peak{0};
    };
    static State& state() {
        static State s;
        return s;
    }
    static void on_malloc(const volatile void*, std::size_t size) {
        State& s = state();
        const long now = s.live.fetch_add(static_cast<long>(size)) + static_cast<long>(size);
        long peak = s.peak.load();
        while (now > peak && !s.peak.compare_exchange_weak(peak, now)) {
        }
    }
    static void on_free(const volatile void* p) {
        state().live.fetch_sub(static_cast<long>(__sanitizer_get_allocated_size(p)));
    }
    long start_ = 0;
#else
    static std::size_t status_kib(const std::string& field) {
        std::ifstream in("/proc/self/status");
        std::string name;
        std::size_t value = 0;
        while (in >> name) {
            if (name == field) {
                in >> value;
                return value;
            }
            in.ignore(1 << 16, '\n');
        }
        return 0;
    }
    std::size_t start_ = 0;
#endif
};

}  // namespace korvale::testing_support
