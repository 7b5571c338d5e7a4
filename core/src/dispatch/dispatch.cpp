#include "dispatch/dispatch.hpp"

#include <algorithm>
#include <array>
#include <atomic>

#include "base/memory.hpp"
#include "dispatch/arms.hpp"
#include "logbooks/write.hpp"

namespace korvale::dispatch {

namespace {

using namespace requests;
constexpr auto kReadOnly =
    kind_numbers<Snapshot, QrzAccounts, EqslAccounts, EqslWaiting, LotwAccounts, QrzWaiting, LotwSending, Reviews,
                 Review, HamlibModels, SerialPorts, RigTest, RigIdentify, RotorIdentify, CheckUpdate, History, Peers,
                 Vocabulary, ContactHistory, LogStats, ReferenceMarks, SpotMarks, FindPairing, Lookup, Programs,
                 SignProgram, PreviewProgram, EvaluateProgram, CompletionEntries, MapRows, PublishedPrograms,
                 CallsignSurvey, ContestSessions, Cabrillo, Rows, Statistics>;
static_assert(kReadOnly.size() == 36);

const ArmTable& arm_table() {
    static const ArmTable table = [] {
        ArmTable t;
        add_contacts_arms(t);
        add_files_arms(t);
        add_station_arms(t);
        add_services_arms(t);
        add_eqsl_arms(t);
        add_sync_arms(t);
        add_logbooks_arms(t);
        add_programs_arms(t);
        add_lotw_arms(t);
        add_lotw_receive_arms(t);
        add_claims_arms(t);
        add_qsl_file_arms(t);
        return t;
    }();
    return table;
}

// Rows pages from this size on count as large.
constexpr std::uint64_t kLargePage = 500;

// Kinds whose handling builds large passing structures (a whole file, every
// contact of the log, a long page): the heap they leave free goes back.
bool leaves_large_heap(const Request& request) noexcept {
    if (const auto* rows = requests::get_if<Rows>(request)) return rows->limit >= kLargePage;
    return holds<ImportAdif>(request) || holds<ExportAdif>(request) || holds<MapRows>(request) ||
           holds<Statistics>(request) || holds<ContestSessions>(request) || holds<Cabrillo>(request) ||
           holds<LotwSending>(request) || holds<PreviewProgram>(request) || holds<EvaluateProgram>(request);
}

// Set by a large request: its reply was still alive when it gave the heap
// back, so the next request gives back what the reply held.
std::atomic<bool> reply_heap_pending{false};

}  // namespace

RequestClass classify(const Request& request) noexcept {
    if (const auto* m = requests::get_if<MarkConfirmation>(request))
        return m->dry_run ? RequestClass::read_only : RequestClass::changing;
    if (const auto* a = requests::get_if<AssignActivity>(request))
        return a->dry_run ? RequestClass::read_only : RequestClass::changing;
    if (const auto* i = requests::get_if<ImportAdif>(request))
        return i->dry_run ? RequestClass::read_only : RequestClass::changing;
    const bool read_only = std::find(kReadOnly.begin(), kReadOnly.end(), number_of(request)) != kReadOnly.end();
    return read_only ? RequestClass::read_only : RequestClass::changing;
}

json::Value dispatch_request(Session& session, Request&& request) {
    return arm_table().at(number_of(request))(session, std::move(request));
}

std::vector<std::string_view> kinds_without_arm() {
    std::vector<std::string_view> out;
    for (std::size_t k = 0; k < kKindCount; ++k)
        if (arm_table().at(k) == nullptr) out.push_back(kind_name(k));
    return out;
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

std::shared_ptr<handlers::SessionServices> session_services(std::shared_ptr<platform::IdentityStore> store_context,
                                                            std::shared_ptr<session::LogbookFiles> files) {
    return std::make_shared<handlers::SessionServices>(
        std::move(store_context), std::move(files),
        [](Session& session) { run_request(session, requests::Request(requests::Sync{})); });
}

}  // namespace korvale::dispatch
