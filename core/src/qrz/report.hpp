#pragma once
// What a QRZ check finds: the report the user reads (and the stored review
// keeps), its row kinds, and the check state that the import of QRZ-only
// contacts takes its entries from.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/qso.hpp"
#include "qrz/keys.hpp"

namespace korvale::qrz {

// A local contact (here) beside the QRZ entry paired with it (there).
struct ReviewRow {
    Uuid id;
    std::string call, band, here_utc, here_mode;
    std::string there_call, there_utc, there_mode, there_band;
    std::int64_t minutes = 0;          // the entry's start minute minus the contact's
    std::vector<std::string> differs;  // of "call", "time", "mode", "band"
    std::optional<std::string> kind;   // "near", "bare" or "same_day" in close rows
    bool operator==(const ReviewRow&) const = default;
};
constexpr auto json_record(json::type_t<ReviewRow>) {
    using R = ReviewRow;
    return json::record<R>("ReviewRow", json::field("id", &R::id), json::field("call", &R::call),
                           json::field("band", &R::band), json::field("here_utc", &R::here_utc),
                           json::field("here_mode", &R::here_mode), json::field("there_call", &R::there_call),
                           json::field("there_utc", &R::there_utc), json::field("there_mode", &R::there_mode),
                           json::field("there_band", &R::there_band), json::field("minutes", &R::minutes),
                           json::field("differs", &R::differs), json::optional("kind", &R::kind).omit_if_none());
}

// A group of local contacts sharing one ContactKey that cannot be paired
// one to one with the QRZ entries of that key.
struct AmbiguousGroup {
    std::string call, band, start_utc, mode;
    std::uint64_t here = 0, there = 0;
    std::vector<Uuid> ids;
    bool operator==(const AmbiguousGroup&) const = default;
};
constexpr auto json_record(json::type_t<AmbiguousGroup>) {
    using R = AmbiguousGroup;
    return json::record<R>("AmbiguousGroup", json::field("call", &R::call), json::field("band", &R::band),
                           json::field("start_utc", &R::start_utc), json::field("mode", &R::mode),
                           json::field("here", &R::here), json::field("there", &R::there), json::field("ids", &R::ids));
}

// A QRZ entry without a counterpart in the log, as read.
struct QrzOnlyRow {
    std::string station, call, start_utc, band, mode;
    bool operator==(const QrzOnlyRow&) const = default;
};
constexpr auto json_record(json::type_t<QrzOnlyRow>) {
    using R = QrzOnlyRow;
    return json::record<R>("QrzOnlyRow", json::field("station", &R::station), json::field("call", &R::call),
                           json::field("start_utc", &R::start_utc), json::field("band", &R::band),
                           json::field("mode", &R::mode));
}

// A QRZ record the fetch could not read.
struct UnreadableRow {
    std::string call, reason;
    bool operator==(const UnreadableRow&) const = default;
};
constexpr auto json_record(json::type_t<UnreadableRow>) {
    using R = UnreadableRow;
    return json::record<R>("UnreadableRow", json::field("call", &R::call), json::field("reason", &R::reason));
}

inline constexpr std::size_t kReviewListCap = 300;
inline constexpr std::size_t kQrzOnlyRowCap = 200;
inline constexpr std::size_t kUnreadableCapPerBook = 50;

struct QrzCheckReport {
    std::vector<std::string> books;
    std::uint64_t remote = 0, matched = 0, confirmed = 0, newly_confirmed = 0;
    std::vector<Uuid> not_in_qrz;
    std::vector<ReviewRow> missing_closest, close;
    std::uint64_t close_count = 0;
    std::vector<ReviewRow> same_day;
    std::uint64_t same_day_count = 0;
    std::vector<QrzOnlyRow> not_in_log;
    std::uint64_t not_in_log_count = 0, ambiguous = 0, near_only = 0;
    std::vector<ReviewRow> near;
    std::vector<AmbiguousGroup> ambiguous_list;
    std::uint64_t unreadable = 0;
    std::vector<UnreadableRow> unreadable_list;
    std::uint64_t other_station = 0, expected = 0;
    bool operator==(const QrzCheckReport&) const = default;
};
constexpr auto json_record(json::type_t<QrzCheckReport>) {
    using R = QrzCheckReport;
    return json::record<R>(
        "QrzCheckReport", json::field("books", &R::books), json::field("remote", &R::remote),
        json::field("matched", &R::matched), json::field("confirmed", &R::confirmed),
        json::field("newly_confirmed", &R::newly_confirmed), json::field("not_in_qrz", &R::not_in_qrz),
        json::field("missing_closest", &R::missing_closest), json::field("close", &R::close),
        json::field("close_count", &R::close_count), json::field("same_day", &R::same_day),
        json::field("same_day_count", &R::same_day_count), json::field("not_in_log", &R::not_in_log),
        json::field("not_in_log_count", &R::not_in_log_count), json::field("ambiguous", &R::ambiguous),
        json::field("near_only", &R::near_only), json::field("near", &R::near),
        json::field("ambiguous_list", &R::ambiguous_list), json::field("unreadable", &R::unreadable),
        json::field("unreadable_list", &R::unreadable_list), json::field("other_station", &R::other_station),
        json::field("expected", &R::expected));
}

// A QRZ entry next to a contact that has its own exact entry, with the
// finder that placed it.
struct SpareEntry {
    QrzEntry entry;
    std::string kind;
    bool operator==(const SpareEntry&) const = default;
};

// Kept in the logbook session between a check and an import; never stored.
struct QrzCheckState {
    std::vector<QrzEntry> qrz_only;  // newest first, every one
    std::vector<SpareEntry> spares;  // in close order, every one
    bool operator==(const QrzCheckState&) const = default;
};

// The row of the contact with this id beside the entry; kind absent.
ReviewRow qrz_review_row(const Uuid& id, const model::Qso& here, const QrzEntry& there, std::int64_t minutes);
// The entry's texts as read; the submode stands for the mode when set.
QrzOnlyRow qrz_compare_row(const QrzEntry& entry);

}  // namespace korvale::qrz

KORVALE_JSON_EXTERN_VALUE(korvale::qrz::QrzCheckReport)
