#pragma once
// Confirmation records of contacts: one row of table confirmations per
// admitted confirm event, and their resolution into one state per contact
// and channel (records named in a `replaces` list are hidden; among the rest
// the latest timestamp wins, then the greater device, then the greater
// digest). Also the channel of an ADIF field, the grouping of a contact's
// fields by channel and the match key a service confirmation records.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "model/confirmation.hpp"
#include "model/qso.hpp"
#include "store/sqlite.hpp"

namespace korvale::projection {

// The channel table (channel -> its ADIF fields) is the record's own.
using model::ConfirmationChannel;
using model::kConfirmationChannels;

// The current confirmation of one contact on one channel.
struct ChannelState {
    std::string digest;                         // the winner's
    std::vector<std::string> digests;           // every unreplaced record, winner last
    std::map<std::string, std::string> fields;  // the winner's
    std::optional<std::string> matched;         // the winner's
    bool operator==(const ChannelState&) const = default;
};

// contact id -> channel -> state, both in ascending order.
using ContactConfirmations = std::map<Uuid, std::map<std::string, ChannelState>>;

// One channel's current record of a contact, as a whole read keeps it: its
// texts belong to the CurrentRecords it came from.
struct CurrentRecord {
    std::string_view channel;
    std::span<const std::pair<std::string_view, std::string_view>> fields;  // ascending by name
    std::optional<std::string_view> matched;
};

// The current records of every contact with rows, resolved as
// qso_confirmations resolves them, without the digests: contacts in
// ascending id order, each with its channels ascending. A whole log's
// states as maps are several small allocations per record to build, walk
// and free; here they are a few flat lists over the texts read.
class CurrentRecords {
public:
    struct Contact {
        Uuid id;
        std::span<const CurrentRecord> channels;
    };

    CurrentRecords();
    CurrentRecords(CurrentRecords&&) noexcept;
    CurrentRecords& operator=(CurrentRecords&&) noexcept;
    ~CurrentRecords();

    const std::vector<Contact>& contacts() const noexcept { return contacts_; }
    std::size_t size() const noexcept { return contacts_.size(); }

    struct Held;  // the records read, whose texts the lists point into

private:
    friend CurrentRecords current_records(store::Connection& connection);
    std::unique_ptr<Held> held_;
    std::vector<std::pair<std::string_view, std::string_view>> fields_;
    std::vector<CurrentRecord> records_;
    std::vector<Contact> contacts_;
};

// Every row of table confirmations, resolved; fails as qso_confirmations
// does.
CurrentRecords current_records(store::Connection& connection);

// Writes (or replaces) the row of `digest`; `json` is the record's compact
// form, which is written before the statement runs.
void insert_confirmation(store::Connection& connection, std::string_view digest, const Uuid& qso,
                         std::string_view timestamp, const Uuid& device, const model::Confirmation& record);

// The resolved states of one contact's rows, or of every row when `contact`
// is none. Replacement is seen only among the rows read. Timestamps rank by
// the instant they name (an unreadable one first), equal instants by text.
// A row whose qso is no UUID or whose json is no Confirmation fails the
// whole read.
ContactConfirmations qso_confirmations(store::Connection& connection, const std::optional<Uuid>& contact);

// The channel owning the ADIF field `name` (exact bytes, upper case), or none.
std::optional<std::string_view> channel_of_field(std::string_view name);

// The channel fields of `fields` grouped by channel, values trimmed; blank
// values and channels left without values are dropped.
std::map<std::string, std::map<std::string, std::string>> merge_confirmation_fields(const model::ExtraFields& fields);

// base_callsign(station_callsign) | base_callsign(call) | band trimmed and
// ASCII-lower-cased | mode_group_of(mode) | start_utc trimmed.
std::string confirmation_match_key(const model::Qso& qso);

// Whether a stored match key still fits the contact: five "|"-separated
// parts, the first four equal to those of the contact's key, and start
// times at most 30 whole minutes apart (byte-equal texts when either start
// does not parse).
bool match_key_fits(std::string_view stored, const model::Qso& qso);

// Whether a contact's current records count for it: one without a stored
// match key always does, one with a key only while that key fits the
// contact. Every reader that lays records over a contact or asks whether it
// is confirmed on a channel asks here; a record that does not count stays
// stored, and its channel is stale. The contact's key is built once, on the
// first record that carries one.
class CountsFor {
public:
    explicit CountsFor(const model::Qso& qso) noexcept : qso_(qso) {}
    bool operator()(const ChannelState& state) const;
    bool operator()(const CurrentRecord& record) const { return fits(record.matched); }
    // The channel's current record while it counts, else none.
    const ChannelState* on(const std::map<std::string, ChannelState>& states, std::string_view channel) const;
    const CurrentRecord* on(std::span<const CurrentRecord> records, std::string_view channel) const;

private:
    bool fits(const std::optional<std::string_view>& matched) const;
    const model::Qso& qso_;
    mutable std::optional<std::string> key_;
    mutable bool whole_key_ = false;  // whether key_ has five parts
};

// Stamps the contact's match key on every record of an electronic service
// channel that has fields and no key yet.
void apply_confirmation_channels(std::vector<model::Confirmation>& records, const model::Qso& qso);

}  // namespace korvale::projection
