/*
 * Answers field mode's questions by running SQL over the JSON of live contacts in views and
 * parsing the matching rows into contacts. The filters are fixed pieces of SQL joined per query,
 * with the caller's values bound as parameters. The page, map, state and callsign functions each
 * hold one read transaction, so their counts and rows describe the same log. recent_field_contacts
 * opens none itself, and the state and callsign functions call it inside theirs. Where SQL cannot
 * decide a match, such as a base callsign or a mode group, it only narrows the rows and the code
 * here makes the final test.
 */
#include "field/queries.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "field/records.hpp"
#include "logbooks/view_queries.hpp"
#include "model/callsign.hpp"
#include "model/operating.hpp"
#include "model/view_json.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"

namespace korvale::field {

namespace {

using store::Connection;
using store::Statement;

// Besides bounding the work, the first two keep offset and limit far inside the signed 64-bit
// range they are cast to when bound.
constexpr std::uint64_t kOffsetLimit = 1'000'000;
constexpr std::uint64_t kPageLimit = 100;
constexpr std::size_t kQueryBytes = 128;
constexpr std::size_t kGridBytes = 8;
constexpr std::size_t kCallBytes = 32;
constexpr std::size_t kRecentRows = 6;
constexpr std::size_t kOpenActivations = 128;

// Opens json_extract and its quoted path without closing them; each use adds the rest, as in QSO
// ".call')". The pieces join as adjacent string literals.
#define QSO "json_extract(json,'$.variants[0].change.qso"
// The id settles equal start times. Without it, two such contacts could change places between
// pages and one be shown twice or not at all.
constexpr const char* kNewestFirst = " ORDER BY " QSO ".start_utc') DESC, id DESC";
constexpr std::string_view kActivationFilter = "state=0 AND " QSO ".fields.APP_KORVALE_ACTIVATION_ID')=?1";
constexpr std::string_view kProfileFilter = "state=0 AND " QSO ".fields.APP_KORVALE_ACTIVITY_ID')=?1";
// An empty ?2 or ?3 switches its test off. Each searched field is coalesced because joining a NULL
// in SQL gives NULL, so a contact without a name could not be found by its call. With ?4 set,
// JO31AB is cut to JO31, so ?3 has to be four characters itself. A contact without a locator drops
// out once ?3 is given.
constexpr std::string_view kContactsFilter =
    "state=0 AND " QSO ".fields.APP_KORVALE_ACTIVITY_ID')=?1 AND (?2='' OR korvale_contains(coalesce(" QSO
    ".call'),'')||' '||coalesce(" QSO ".fields.NAME'),'')||' '||coalesce(" QSO ".fields.QTH'),'')||' '||coalesce(" QSO
    ".gridsquare'),''),?2)) AND (?3='' OR (CASE WHEN ?4 THEN substr(upper(" QSO ".gridsquare')),1,4) ELSE upper(" QSO
    ".gridsquare')) END)=?3)";
// A missing and an empty locator count alike, so this and the next filter split a profile's
// contacts into two parts with no overlap.
constexpr std::string_view kLocated = " AND coalesce(" QSO ".gridsquare'),'')!=''";
constexpr std::string_view kUnlocated = " AND coalesce(" QSO ".gridsquare'),'')=''";
// Upper case folds spellings of one call and locator into one group. Column 3 is the newest start
// time, and 4097 is one more than kMapStationLimit, so the extra row reveals that stations were
// left out.
constexpr std::string_view kStationGroups =
    " GROUP BY upper(" QSO ".call')), upper(" QSO ".gridsquare')) ORDER BY 3 DESC LIMIT 4097";
#undef QSO

// Takes fixed text only; values from callers are bound, never joined in here.
std::string sql(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out += p;
    return out;
}

std::uint64_t count_of(Statement& s) {
    // COUNT(*) without GROUP BY yields exactly one row, 0 included, so the result of step needs no
    // test.
    s.step();
    return static_cast<std::uint64_t>(s.integer(0));
}

model::QsoView read_view(const Statement& s, int column) { return json::from_text<model::QsoView>(s.raw_text(column)); }

// A row that must hold a live contact.
const model::Qso& active_row_contact(const model::QsoView& view) {
    const model::Qso* qso = model::current_qso(view);
    if (qso == nullptr) throw Error("invalid active contact");
    return *qso;
}

FieldContact read_active_contact_row(const Statement& s) {
    const model::QsoView view = read_view(s, 0);
    // The contact is copied into the result before the local view is destroyed.
    return {view.id, active_row_contact(view)};
}

// A read transaction that ends with COMMIT, rolled back on the way out
// otherwise.
template <class F>
auto in_read_transaction(Connection& connection, F&& body) {
    // Deferred takes no write lock. The first read fixes the snapshot that the later statements in
    // body see as well.
    store::Transaction tx(connection, store::Transaction::Kind::deferred);
    auto result = body();
    tx.commit();
    return result;
}

}  // namespace

RecentContacts recent_field_contacts(Connection& connection, const std::optional<Uuid>& activation,
                                     const std::optional<std::string>& call) {
    RecentContacts out;
    if (!activation && !call) return out;
    const std::string activation_text = activation ? activation->to_string() : std::string();
    if (!call) {
        // The whole outing is counted separately, since the row query stops at 6.
        Statement count(connection, sql({"SELECT COUNT(*) FROM views WHERE ", kActivationFilter}));
        store::bind_texts(count, {activation_text});
        out.count = count_of(count);
        Statement rows(connection, sql({"SELECT json FROM views WHERE ", kActivationFilter, kNewestFirst, " LIMIT 6"}));
        store::bind_texts(rows, {activation_text});
        while (rows.step()) out.rows.push_back(read_active_contact_row(rows));
        return out;
    }
    // The SQL keeps any call that contains the base, and the loop then compares base with base.
    // For N0CALL, a row with XN0CALL passes instr and is left for the loop to judge.
    const std::string base = model::base_callsign(*call);
    Statement rows(connection,
                   sql({"SELECT json FROM views WHERE state=0 AND (?1 IS NULL OR "
                        "json_extract(json,'$.variants[0].change.qso.fields.APP_KORVALE_ACTIVATION_ID')=?1) AND "
                        "(?2 IS NULL OR instr(upper(json_extract(json,'$.variants[0].change.qso.call')), ?2) > 0)",
                        kNewestFirst}));
    if (activation)
        rows.bind(1, std::string_view(activation_text));
    else
        rows.bind(1, nullptr);
    // Bound as NULL when no activation is given, the first parameter makes its condition true for
    // every row; this one is always set here.
    rows.bind(2, std::string_view(base));
    while (rows.step()) {
        const model::QsoView view = read_view(rows, 0);
        const model::Qso* qso = model::current_qso(view);
        if (qso == nullptr || model::base_callsign(qso->call) != base) continue;
        ++out.count;
        // Counting goes on after six rows are kept, so count covers all matches while rows holds
        // the newest.
        if (out.rows.size() < kRecentRows) out.rows.push_back({view.id, *qso});
    }
    return out;
}

ContactPage field_contacts(Connection& connection, const ContactsQuery& q) {
    if (q.offset > kOffsetLimit || q.limit == 0 || q.limit > kPageLimit) throw Error("invalid contact page");
    if (q.query.size() > kQueryBytes || q.grid.size() > kGridBytes) throw Error("invalid contact filter");
    const std::string profile = q.profile.to_string();
    // The needle is lowered for korvale_contains, while the locator is raised to match the upper()
    // in the filter.
    const std::string needle = text::to_lower(text::trim(q.query));
    const std::string grid = text::to_upper(text::trim(q.grid));
    // Has to precede the statements below, as SQLite cannot prepare SQL that names an unknown
    // function.
    connection.register_contains_function();
    const auto bind = [&](Statement& s) {
        s.bind(1, std::string_view(profile));
        s.bind(2, std::string_view(needle));
        s.bind(3, std::string_view(grid));
        s.bind(4, std::int64_t{q.squares ? 1 : 0});
    };
    return in_read_transaction(connection, [&] {
        ContactPage page;
        // Counts the whole filter, not the page: with 230 matches, offset 200 and limit 100, total
        // is 230 and 30 contacts come back.
        Statement count(connection, sql({"SELECT COUNT(*) FROM views WHERE ", kContactsFilter}));
        bind(count);
        page.total = count_of(count);
        Statement rows(connection,
                       sql({"SELECT json FROM views WHERE ", kContactsFilter, kNewestFirst, " LIMIT ?5 OFFSET ?6"}));
        bind(rows);
        rows.bind(5, static_cast<std::int64_t>(q.limit));
        rows.bind(6, static_cast<std::int64_t>(q.offset));
        while (rows.step()) page.contacts.push_back(read_active_contact_row(rows));
        return page;
    });
}

FieldMap field_map(Connection& connection, const Uuid& profile) {
    const std::string text = profile.to_string();
    return in_read_transaction(connection, [&] {
        FieldMap map;
        Statement all(connection, sql({"SELECT COUNT(*) FROM views WHERE ", kProfileFilter}));
        store::bind_texts(all, {text});
        map.profile_total = count_of(all);
        Statement unlocated(connection, sql({"SELECT COUNT(*) FROM views WHERE ", kProfileFilter, kUnlocated}));
        store::bind_texts(unlocated, {text});
        map.unlocated = count_of(unlocated);
        // The bare json column of a MAX aggregate comes from the row that
        // holds the maximum: each group's newest contact.
        Statement groups(connection,
                         sql({"SELECT json, COUNT(*), MAX(json_extract(json,'$.variants[0].change.qso.start_utc')) "
                              "FROM views WHERE ",
                              kProfileFilter, kLocated, kStationGroups}));
        store::bind_texts(groups, {text});
        while (groups.step()) {
            const model::QsoView view = read_view(groups, 0);
            const model::Qso& qso = active_row_contact(view);
            // Tested before adding, so exactly 4096 stations do not set limited; it takes a 4097th
            // row.
            if (map.stations.size() == kMapStationLimit) {
                map.limited = true;
                break;
            }
            map.stations.push_back({qso.call, model::normalize_grid_case(text::trim(qso.gridsquare)),
                                    static_cast<std::uint64_t>(groups.integer(1)), json::to_value(view)});
        }
        std::uint64_t located = 0;
        for (const MapStation& s : map.stations) located += s.count;
        // Equals profile_total unless limited is set; the contacts of the stations left out are
        // then missing from it.
        map.total = map.unlocated + located;
        return map;
    });
}

FieldState build_field_state(store::Store& store, const Clock& clock, const ProgressSource& progress) {
    Connection& connection = store.connection;
    return in_read_transaction(connection, [&] {
        FieldState state;
        state.current = load_current_activation(connection);
        Statement sessions(connection,
                           "SELECT json FROM meta WHERE id LIKE 'field/session/%' AND json_extract(json,'$.phase') != "
                           "'finished' ORDER BY json_extract(json,'$.started_at') DESC, id LIMIT 128");
        while (sessions.step()) state.sessions.push_back(json::from_text<model::Activation>(sessions.raw_text(0)));
        // Without a current outing the draft, recent contacts, count, progress and today keep
        // their empty defaults.
        if (state.current) {
            const model::Activation& current = *state.current;
            state.draft = load_field_draft(connection, current.id);
            RecentContacts recent = recent_field_contacts(connection, current.id, std::nullopt);
            state.count = recent.count;
            state.recent = std::move(recent.rows);
            // The callback runs while the read transaction is open, so it sees the same log as the
            // rest of the state.
            if (progress && state.draft) state.progress = progress(store, state.draft->operating);
            state.today = static_cast<std::uint64_t>(logbooks::count_activity_contacts_on_day(
                connection, current.profile_id.to_string(), field_today(clock)));
        }
        // Read in the same snapshot as the contacts, so the number belongs to the very state
        // returned; 0 when none is stored yet.
        state.revision = store::load_meta<std::uint64_t>(connection, store::meta_key::views_changed).value_or(0);
        state.profiles = store::list_presets(connection);
        return state;
    });
}

CallsignContext field_callsign_history(Connection& connection, std::string_view typed, const Clock& clock) {
    const std::string call = text::to_upper(text::trim(typed));
    // Measured after trimming, so surrounding blanks do not count towards the 32 bytes.
    if (call.size() > kCallBytes) throw Error("invalid callsign");
    CallsignContext out;
    if (call.empty()) return out;
    const bool callsign_bytes = std::all_of(call.begin(), call.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
    });
    if (!callsign_bytes) throw Error("invalid callsign");
    return in_read_transaction(connection, [&] {
        const auto current = load_current_activation(connection);
        // The draft's band and mode decide what counts as worked before; with no outing, the
        // logbook's own context does.
        const model::Operating operating =
            current ? load_field_draft(connection, current->id).operating : store::load_operating(connection);
        RecentContacts all = recent_field_contacts(connection, std::nullopt, call);
        out.count = all.count;
        out.recent = std::move(all.rows);
        if (current) out.in_activation = recent_field_contacts(connection, current->id, call).count;
        std::optional<std::string> activity;
        if (current) activity = current->profile_id.to_string();
        const std::string today = field_today(clock);
        Statement rows(connection,
                       "SELECT json FROM views WHERE state=0 AND "
                       "upper(json_extract(json,'$.variants[0].change.qso.call'))=?1");
        // Matches the whole call, unlike the base match above: with N0CALL typed, a contact with
        // N0CALL/P is not in b4.
        store::bind_texts(rows, {call});
        while (rows.step()) {
            const model::QsoView view = read_view(rows, 0);
            const model::Qso* qso = model::current_qso(view);
            if (qso == nullptr) continue;
            if (!logbooks::same_call_and_mode_group(*qso, call, operating.band, operating.mode)) continue;
            ++out.b4;
            // Counted only after b4, so today cannot exceed it. With no outing, activity is empty
            // and no profile is passed on.
            if (logbooks::on_day_and_activity(*qso, today, activity)) ++out.today;
        }
        return out;
    });
}

}  // namespace korvale::field
