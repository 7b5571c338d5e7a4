#pragma once
// The messages two devices exchange inside one session: pairing by code, by
// invitation or on request, and the sync round.
//
// A message is one JSON object whose member "type" names its kind and may
// stand anywhere among the kind's members, or an array of the kind name and
// the members' values in declaration order. The object is held whole before
// its kind is known, so errors in the members carry no position, while
// errors of the document itself (syntax, the tag, trailing characters) do.
// Byte strings travel as arrays of integers 0 to 255. Writers always put
// "type" first and every member after it, `address` as null when absent and
// `more` always.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "store/bundle.hpp"
#include "store/context.hpp"
#include "store/sync_state.hpp"

namespace korvale::sync {

// The text every sender puts in `protocol`.
inline constexpr std::string_view kMeshProtocol = "korvale/mesh/15";

struct PairCodeRequest {
    crypto::Device device;
    Bytes exchange;
    std::optional<std::string> address;
    bool operator==(const PairCodeRequest&) const = default;
};
struct PairCodeExchange {
    Bytes exchange;
    Bytes proof;
    bool operator==(const PairCodeExchange&) const = default;
};
struct PairCodeProof {
    Bytes proof;
    bool operator==(const PairCodeProof&) const = default;
};
struct Pair {
    std::string protocol;
    std::string token;
    crypto::Device device;
    std::optional<std::string> address;
    bool operator==(const Pair&) const = default;
};
struct PairRequest {
    std::string protocol;
    crypto::Device device;
    std::optional<std::string> address;
    bool operator==(const PairRequest&) const = default;
};
struct Paired {
    store::Context context;
    std::vector<store::SignedGrant> grants;
    // The log's name as earlier versions sent it, a third member that
    // devices reading `paired` as context and grants alone refuse: read from
    // those senders, never written. The name now follows in a delta of its
    // own (pairing/log_name.hpp).
    std::optional<std::string> logbook;
    bool operator==(const Paired&) const = default;
};
struct Sync {
    std::string protocol;
    store::SignedGrant grant;
    store::Inventory inventory;
    bool operator==(const Sync&) const = default;
};
// The kinds inventory and error: named apart from the record
// store::Inventory and the error type korvale::Error they would hide here.
// The answer to `sync`: the responder's grants and revocations in metadata.
struct InventoryReply {
    store::Bundle metadata;
    store::Inventory inventory;
    bool operator==(const InventoryReply&) const = default;
};
struct Delta {
    store::Bundle bundle;
    bool more = false;
    bool operator==(const Delta&) const = default;
};
struct Ack {
    std::string state_hash;
    bool operator==(const Ack&) const = default;
};
struct Revoked {
    store::SignedRevocation revocation;
    bool operator==(const Revoked&) const = default;
};
struct ErrorReply {
    std::string message;
    bool operator==(const ErrorReply&) const = default;
};

using Message = std::variant<PairCodeRequest, PairCodeExchange, PairCodeProof, Pair, PairRequest, Paired, Sync,
                             InventoryReply, Delta, Ack, Revoked, ErrorReply>;

// In the array form a trailing `address` of pair and pair_request and a
// trailing `more` may be left out; pair_code_request needs its address
// element, null or text.
constexpr auto json_record(json::type_t<PairCodeRequest>) {
    return json::struct_variant<PairCodeRequest>(
        "Message::PairCodeRequest", json::field("device", &PairCodeRequest::device),
        json::field("exchange", &PairCodeRequest::exchange), json::optional("address", &PairCodeRequest::address));
}
constexpr auto json_record(json::type_t<PairCodeExchange>) {
    return json::struct_variant<PairCodeExchange>("Message::PairCodeExchange",
                                                  json::field("exchange", &PairCodeExchange::exchange),
                                                  json::field("proof", &PairCodeExchange::proof));
}
constexpr auto json_record(json::type_t<PairCodeProof>) {
    return json::struct_variant<PairCodeProof>("Message::PairCodeProof", json::field("proof", &PairCodeProof::proof));
}
constexpr auto json_record(json::type_t<Pair>) {
    return json::struct_variant<Pair>("Message::Pair", json::field("protocol", &Pair::protocol),
                                      json::field("token", &Pair::token), json::field("device", &Pair::device),
                                      json::defaulted("address", &Pair::address));
}
constexpr auto json_record(json::type_t<PairRequest>) {
    return json::struct_variant<PairRequest>("Message::PairRequest", json::field("protocol", &PairRequest::protocol),
                                             json::field("device", &PairRequest::device),
                                             json::defaulted("address", &PairRequest::address));
}
constexpr auto json_record(json::type_t<Paired>) {
    return json::struct_variant<Paired>("Message::Paired", json::field("context", &Paired::context),
                                        json::field("grants", &Paired::grants),
                                        json::defaulted("logbook", &Paired::logbook)
                                            .omit_if([](const std::optional<std::string>&) { return true; })
                                            .unlisted());
}
constexpr auto json_record(json::type_t<Sync>) {
    return json::struct_variant<Sync>("Message::Sync", json::field("protocol", &Sync::protocol),
                                      json::field("grant", &Sync::grant), json::field("inventory", &Sync::inventory));
}
constexpr auto json_record(json::type_t<InventoryReply>) {
    return json::struct_variant<InventoryReply>("Message::Inventory",
                                                json::field("metadata", &InventoryReply::metadata),
                                                json::field("inventory", &InventoryReply::inventory));
}
constexpr auto json_record(json::type_t<Delta>) {
    return json::struct_variant<Delta>("Message::Delta", json::field("bundle", &Delta::bundle),
                                       json::defaulted("more", &Delta::more));
}
constexpr auto json_record(json::type_t<Ack>) {
    return json::struct_variant<Ack>("Message::Ack", json::field("state_hash", &Ack::state_hash));
}
constexpr auto json_record(json::type_t<Revoked>) {
    return json::struct_variant<Revoked>("Message::Revoked", json::field("revocation", &Revoked::revocation));
}
constexpr auto json_record(json::type_t<ErrorReply>) {
    return json::struct_variant<ErrorReply>("Message::Error", json::field("message", &ErrorReply::message));
}
// Records nested in a message describe a null they meet as "unit value",
// as every reader of held content does.
constexpr auto json_variants(json::type_t<Message>) {
    return json::internally_tagged<Message>(
               "Message", "type", json::kind<PairCodeRequest>("pair_code_request"),
               json::kind<PairCodeExchange>("pair_code_exchange"), json::kind<PairCodeProof>("pair_code_proof"),
               json::kind<Pair>("pair"), json::kind<PairRequest>("pair_request"), json::kind<Paired>("paired"),
               json::kind<Sync>("sync"), json::kind<InventoryReply>("inventory"), json::kind<Delta>("delta"),
               json::kind<Ack>("ack"), json::kind<Revoked>("revoked"), json::kind<ErrorReply>("error"))
        .null_as_unit_value();
}

// The compact text of the message.
std::string serialize_message(const Message& message);
// A kind given alone would first be copied whole into a Message (a delta's
// bundle with it): build the Message once, moving the kind in.
template <class Kind>
requires(!std::same_as<std::remove_cvref_t<Kind>, Message>) std::string serialize_message(const Kind&)
= delete;

// One message from the bytes of one received message; only JSON white space
// may follow it. Errors are korvale::Error with the reader's text.
Message deserialize_message(ByteView bytes);
Message deserialize_message(std::string_view bytes);

// The kind name a message is written under ("delta").
std::string_view message_kind(const Message& message);

}  // namespace korvale::sync
