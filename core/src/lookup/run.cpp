/*
 * Asks several directories about one callsign in parallel and folds their answers into one
 * profile. lookup_callsign_thread starts a worker per context; each posts one outcome to a shared
 * Channel, and the calling thread takes them until all have come or the deadline passes. Merging
 * only fills blank fields, so the earliest answer keeps what it gave, and the sources map tells
 * which provider each field came from. The same merge later fills a fresh result from a cached
 * one. lookup_profile_url stands apart and only builds a page address.
 */
#include "lookup/run.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

#include "base/text.hpp"
#include "base/threads.hpp"
#include "lookup/messages.hpp"

namespace korvale::lookup {

// A field listed here takes part in merging, source tracking and the test for an empty profile.
// Members not listed keep the value of the profile merged into, except provider, which is rebuilt.
// The length is repeated in the header's extern declaration.
const ProfileField kProfileFields[12] = {
    {"NAME", &model::Profile::name},       {"DISPLAY_NAME", &model::Profile::display_name},
    {"QTH", &model::Profile::qth},         {"GRIDSQUARE", &model::Profile::gridsquare},
    {"COUNTRY", &model::Profile::country}, {"DXCC", &model::Profile::dxcc},
    {"EMAIL", &model::Profile::email},     {"CQZ", &model::Profile::cq_zone},
    {"ITUZ", &model::Profile::itu_zone},   {"STATE", &model::Profile::state},
    {"CNTY", &model::Profile::county},     {"IOTA", &model::Profile::iota},
};

namespace {

// A field holding only whitespace counts as missing, so a merge may overwrite it.
bool blank(std::string_view s) { return text::trim(s).empty(); }

// A directory that answered but does not know the callsign. It is kept apart from Error because it
// counts as an answer, and one answer is enough to keep the run from throwing.
struct Unknown {};
using WorkerOutcome = std::variant<model::Profile, Unknown, Error>;

// The run's channel. Workers outlive a run that stopped waiting, so it is
// shared; what they send after that is never read.
struct Channel {
    // Guards the members below. A worker holds it just to post its outcome; the run holds it
    // throughout its receiving loop except while waiting.
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<WorkerOutcome> outcomes;
    std::size_t ended = 0;
};

// "qrz.com + hamqth.com" is cut at 7 and resumes at 10, giving two labels; an empty text gives one
// empty label. The views point into joined, which must outlive them.
std::vector<std::string_view> split_labels(std::string_view joined) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0;;) {
        const auto next = joined.find(" + ", at);
        out.push_back(joined.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        if (next == std::string_view::npos) return out;
        at = next + 3;
    }
}

}  // namespace

// Expects provider to be set already, since that text becomes the source of each field that is not
// blank.
model::SourcedProfile attach_profile_sources(model::Profile profile) {
    model::SourcedProfile out{std::move(profile), {}};
    for (const auto& f : kProfileFields)
        if (!blank(out.profile.*f.member)) out.sources[std::string(f.adif)] = out.profile.provider;
    return out;
}

model::Profile merge_profile_fields(const model::Profile& into, const model::Profile& from) {
    model::Profile out = into;
    bool took = false;
    for (const auto& f : kProfileFields) {
        if (blank(out.*f.member) && !blank(from.*f.member)) {
            out.*f.member = from.*f.member;
            took = true;
        }
    }
    // With nothing taken, the other provider earns no mention and provider stays as it was.
    if (!took) return out;
    auto labels = split_labels(into.provider);
    std::vector<std::string_view> joined(labels.begin(), labels.end());
    // Whole labels are compared, so merging "qrz.com + hamqth.com" into "qrz.com" names qrz.com
    // once.
    for (const auto label : split_labels(from.provider))
        if (std::find(joined.begin(), joined.end(), label) == joined.end()) joined.push_back(label);
    std::string provider;
    for (const auto label : joined) {
        // Tests the text built so far, so an empty label at the front leaves no leading " + ".
        if (!provider.empty()) provider += " + ";
        provider += label;
    }
    out.provider = std::move(provider);
    return out;
}

std::vector<std::string> merge_sourced_profiles(model::SourcedProfile& into, const model::SourcedProfile& from) {
    std::vector<std::string> filled;
    for (const auto& f : kProfileFields) {
        if (!blank(into.profile.*f.member) || blank(from.profile.*f.member)) continue;
        const std::string name(f.adif);
        const auto given = from.sources.find(name);
        // The field's own source is preferred, because the provider of an already merged profile
        // may be several labels joined.
        into.sources[name] = given != from.sources.end() ? given->second : from.profile.provider;
        filled.push_back(name);
    }
    // Must come after the loop: once the fields are filled, the blank test above would find
    // nothing to record.
    into.profile = merge_profile_fields(into.profile, from.profile);
    return filled;
}

// Names are compared trimmed and in lower case, so "JAN " and "Jan" agree and the cached display
// name may still fill in. When the fresh name is blank it may too, as the cached name then comes
// along with it. The clearing is done on a copy, leaving the cached result untouched.
std::vector<std::string> merge_cached_profile(model::SourcedProfile& fresh, const model::SourcedProfile& cached) {
    model::SourcedProfile copy = cached;
    const std::string name = text::to_lower(text::trim(fresh.profile.name));
    if (!name.empty() && name != text::to_lower(text::trim(copy.profile.name))) copy.profile.display_name.clear();
    return merge_sourced_profiles(fresh, copy);
}

std::optional<model::SourcedProfile> lookup_callsign_thread(const std::vector<std::shared_ptr<LookupContext>>& contexts,
                                                            std::string_view callsign, UtcTime observed_at,
                                                            std::chrono::milliseconds limit) {
    // Fixed before the first worker starts, so time spent starting threads counts against the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto channel = std::make_shared<Channel>();
    std::size_t started = 0;
    std::optional<Error> kept;
    for (const auto& context : contexts) {
        try {
            // The worker may outlive this call, so it owns a copy of the callsign and shares
            // ownership of the channel and context; a captured string_view could dangle.
            spawn_joined_at_exit("korvale-lookup",
                                 [channel, context, call = std::string(callsign), observed_at, deadline] {
                                     WorkerOutcome outcome = Unknown{};
                                     try {
                                         if (auto p = lookup_with_session(*context, call, observed_at, deadline))
                                             outcome = std::move(*p);
                                     } catch (...) {
                                         // A throw is turned into an outcome too. The run waits
                                         // for one outcome per started worker, and a missing one
                                         // would hold it until the deadline.
                                         outcome = current_error();
                                     }
                                     // Locked only after the request is done, so a slow directory
                                     // does not hold up the others.
                                     std::lock_guard lock(channel->mutex);
                                     channel->outcomes.push_back(std::move(outcome));
                                     ++channel->ended;
                                     channel->arrived.notify_all();
                                 });
            ++started;
        } catch (const std::system_error& e) {
            // A worker that cannot start counts as a failed directory.
            if (!kept) kept = Error(std::string(e.what()));
        }
    }

    bool answered = false;
    std::optional<model::SourcedProfile> result;
    std::unique_lock lock(channel->mutex);
    for (std::size_t received = 0; received < started; ++received) {
        // The predicate covers spurious wake-ups and outcomes posted before the wait began. An
        // outcome already queued is taken even when the deadline has passed.
        if (!channel->arrived.wait_until(lock, deadline, [&] { return !channel->outcomes.empty(); })) {
            if (!kept) kept = Error(tr(messages::kNoAnswerInTime));
            break;
        }
        WorkerOutcome outcome = std::move(channel->outcomes.front());
        channel->outcomes.pop_front();
        if (auto* e = std::get_if<Error>(&outcome)) {
            if (!kept) kept = std::move(*e);
            continue;
        }
        // Set for an unknown callsign and for a profile with all twelve fields empty as well; the
        // latter is then skipped, so its provider is not named in the result.
        answered = true;
        auto* p = std::get_if<model::Profile>(&outcome);
        if (!p || std::all_of(std::begin(kProfileFields), std::end(kProfileFields),
                              [&](const ProfileField& f) { return (p->*f.member).empty(); }))
            continue;
        model::SourcedProfile sourced = attach_profile_sources(std::move(*p));
        if (!result)
            result = std::move(sourced);
        else
            merge_sourced_profiles(*result, sourced);
    }
    // One answer outweighs any failure: if one directory does not know the callsign and another
    // times out, the result is none, not an error.
    if (answered || result) return result;
    if (kept) throw *kept;
    return std::nullopt;
}

// The characters let through need no escaping in a URL path, so the callsign is appended as it is.
// The label must match exactly; a joined provider such as "qrz.com + hamqth.com" gives none.
std::optional<std::string> lookup_profile_url(std::string_view label, std::string_view callsign) {
    const std::string call = text::to_upper(text::trim(callsign));
    if (call.empty() || call.size() > 20) return std::nullopt;
    for (const char ch : call)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/')) return std::nullopt;
    if (label == kHamQthLabel) return "https://www.hamqth.com/" + call;
    if (label == kQrzLabel) return "https://www.qrz.com/db/" + call;
    return std::nullopt;
}

}  // namespace korvale::lookup
