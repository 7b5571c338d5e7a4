#pragma once
// Pairing records downloaded from a confirmation service with the contacts
// of the logbook. Each record is already in contact shape; the service's key
// function says which contacts it may stand for (level 0 strict, level 1
// relaxed, tried only when level 0 finds nothing inside the window), and the
// nearest start time decides among them. A record is matched only when it is
// the unique best claimant of its single best contact; ties between
// contacts, or between different records for one contact, are left to the
// user as candidates. Nothing here reads or writes the store, and nothing
// fails: every record gets an outcome.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "confirmations/replies.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::confirmation_match {

// A current contact of the logbook; matching refers to it by its position
// in the list collect_matching_contacts gives.
struct MatchingContact {
    Uuid id;
    std::vector<std::string> heads;  // head digests of the view, as the corrections expect them
    model::Qso qso;                  // the current record, confirmations applied
    bool operator==(const MatchingContact&) const = default;
};

// The views that are live and hold a contact, in view order.
std::vector<MatchingContact> collect_matching_contacts(std::span<const model::QsoView> views);
std::vector<MatchingContact> collect_matching_contacts(std::span<const model::SharedView> views);

// The log's contacts as a receive pairs its downloads with them, asked for
// once the downloads are read: a session's contact cache holds them already,
// where reading every view again would hold the log twice.
using LogContacts = std::function<std::vector<MatchingContact>()>;
// Every view read from `store`, for callers without a session; `store` must
// outlive the result.
LogContacts stored_log_contacts(store::Store& store);

// A downloaded record. minutes_only: the service gave the start to the
// minute, so the record stands for every second of that minute.
struct DownloadedRecord {
    model::Qso qso;
    bool minutes_only = false;
    bool operator==(const DownloadedRecord&) const = default;
};

enum class KeyLevel : std::uint8_t { strict = 0, relaxed = 1 };

// Station, worked callsign, band, mode group; equal keys compare byte for byte.
using RecordKey = std::array<std::string, 4>;
using RecordKeyFn = std::function<RecordKey(const model::Qso&, KeyLevel)>;

// base_callsign(station) | worked call trimmed and ASCII-upper-cased
// (strict) or base_callsign of it (relaxed) | band trimmed and
// ASCII-lower-cased | mode_group_of(submode when not blank, else mode).
RecordKey lotw_record_key(const model::Qso& record, KeyLevel level);

struct MatchOutcome {
    enum class Kind : std::uint8_t { unpaired, matched, candidates };
    Kind kind = Kind::unpaired;
    std::size_t contact = 0;              // matched: the contact's position
    KeyLevel level = KeyLevel::strict;    // matched: the level that paired it
    std::vector<std::size_t> candidates;  // candidates: the first kCandidateCap tied, by time then position
    std::size_t total = 0;                // candidates: how many tied
    bool operator==(const MatchOutcome&) const = default;
};

// One outcome per record, in record order. Contacts and records are both
// keyed by key; a contact whose start does not read takes no part, and a
// record whose start does not read is unpaired. window is in seconds, both
// ends included. The records are indexed once per call.
std::vector<MatchOutcome> match_records(std::span<const DownloadedRecord> records,
                                        std::span<const MatchingContact> contacts, std::int64_t window,
                                        const RecordKeyFn& key);

// match_records with lotw_record_key; the LoTW receive passes kLotwWindow.
inline constexpr std::int64_t kLotwWindow = 1800;
inline constexpr std::int64_t kEqslWindow = 3600;
std::vector<MatchOutcome> match_lotw_records(std::span<const DownloadedRecord> records,
                                             std::span<const MatchingContact> contacts, std::int64_t window);

// The review row of a record left with candidates: the record's own values
// as stored (untrimmed; mode is its mode field), a row per
// candidate position from make_row, and the total.
using CandidateRowFn = std::function<confirmations::CandidateRow(const MatchingContact&)>;
confirmations::AmbiguousRow ambiguous_review_row(const model::Qso& record, std::span<const std::size_t> candidates,
                                                 std::size_t total, std::span<const MatchingContact> contacts,
                                                 const CandidateRowFn& make_row);
// The same with confirmations::candidate_row (id, call, start, band, mode).
confirmations::AmbiguousRow ambiguous_review_row(const model::Qso& record, std::span<const std::size_t> candidates,
                                                 std::size_t total, std::span<const MatchingContact> contacts);

}  // namespace korvale::confirmation_match
