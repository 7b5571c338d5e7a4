#include "dispatch/dispatch.hpp"

#include <array>
#include <atomic>
#include <type_traits>
#include <utility>

#include "base/memory.hpp"
#include "dispatch/kind_arms.hpp"
#include "logbooks/write.hpp"

namespace korvale::dispatch {

namespace {

using namespace requests;

template <class K>
using reads_on_dry_run = std::bool_constant<K::facts.changes == Changes::unless_dry_run>;

// Whether the request is of one of kinds K... and has its dry_run set.
template <class... K>
bool dry_run(const Request& request, KindList<K...>) noexcept {
    const auto set = []<class T>(const T* kind) { return kind != nullptr && kind->dry_run; };
    return (set(requests::get_if<K>(request)) || ...);
}

constexpr auto kArms = arms_of(Kinds{});

// Rows pages from this size on count as large.
constexpr std::uint64_t kLargePage = 500;

// Kinds whose facts say their handling builds large passing structures, and
// a long page of rows: the heap they leave free goes back.
bool leaves_large_heap(const Request& request) noexcept {
    if (const auto* rows = requests::get_if<Rows>(request)) return rows->limit >= kLargePage;
    return kKindFacts[number_of(request)].heap == Heap::large;
}

// Set by a large request: its reply was still alive when it gave the heap
// back, so the next request gives back what the reply held.
std::atomic<bool> reply_heap_pending{false};

}  // namespace

RequestClass classify(const Request& request) noexcept {
    switch (kKindFacts[number_of(request)].changes) {
        case Changes::nothing: return RequestClass::read_only;
        case Changes::logbook: return RequestClass::changing;
        case Changes::unless_dry_run: break;
    }
    return dry_run(request, KindsWhere<reads_on_dry_run>{}) ? RequestClass::read_only : RequestClass::changing;
}

json::Value dispatch_request(Session& session, Request&& request) {
    return kArms[number_of(request)](session, std::move(request));
}

Error record_log_entry_rejection(Session& session, const std::string& id, const Error& failure) {
    // Every failure in here leaves the request's own error as the answer.
    try {
        store::Store s = session::open_joined_store(session);
        std::optional<std::string> kept = logbooks::record_entry_rejection(s, id, failure.full_text());
        if (!kept) return failure;
        return Error(std::move(*kept), failure, kRecordedOutcome);
    } catch (...) {
        return failure;
    }
}

json::Value run_request(Session& session, Request request) {
    const RequestClass kind_class = classify(request);
    const bool large = leaves_large_heap(request);
    if (reply_heap_pending.exchange(false)) give_back_free_memory();
    std::optional<std::string> entry_id;
    if (const auto* entry = requests::get_if<LogEntry>(request)) entry_id = entry->id.to_string();
    std::optional<Error> failure;
    json::Value reply;
    try {
        reply = dispatch_request(session, std::move(request));
        // Replies reach the page with every object's members in key order,
        // whatever order the records declare them in.
        reply.sort_members();
    } catch (...) {
        failure = current_error();
        if (entry_id) failure = record_log_entry_rejection(session, *entry_id, *failure);
    }
    if (kind_class == RequestClass::changing) session.notify_changed();
    if (large) {
        give_back_free_memory();
        reply_heap_pending = true;
    }
    if (failure) throw *failure;
    return reply;
}

}  // namespace korvale::dispatch
