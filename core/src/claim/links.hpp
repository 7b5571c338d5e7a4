#pragma once
// Peer links: the identities of other logbooks the operator checked out of
// band. Only a link that a still-authorized device of this logbook signed
// for this collection makes its identity trusted; the unsigned rows of
// `peer_links` are honoured as they stand. Texts are English only. Pinned by
// core/tests/claim/links_test.cpp.
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "claim/records.hpp"
#include "store/store.hpp"

namespace korvale::claim {

inline constexpr std::size_t kLinkLabelLimit = 64;  // bytes

// Throws the message of the first content rule the record breaks; the
// collection is the caller's to compare.
void validate_peer_link(const PeerLinkRecord& record);

// The check of a link received from another device of this logbook: its
// content rules, "link belongs to another collection", and its signature
// by its own signer.
void check_received_link(const SignedPeerLink& link, const Uuid& collection);

// Signs and stores a link to the identity (trimmed, ASCII lower-cased),
// labelled as given; returns its listing shape.
PeerLink link_peer(store::Store& store, std::string_view identity, std::string_view label,
                   const Clock& clock = system_clock());

// The identities of the links that belong to the collection, are signed by
// one of the signers, pass validate_peer_link and verify; the others are
// left out without a word. In link order, repeats kept.
std::vector<std::string> linked_identities(std::span<const SignedPeerLink> links, const Uuid& collection,
                                           const std::set<std::string>& signers);

// The trusted identities: checked signed links and every `peer_links` row.
std::set<std::string> load_peer_links(store::Store& store);

// Every stored link as listed to the operator, checked or not: sorted by
// identity then label, one row per identity and label.
std::vector<PeerLink> peer_link_rows(store::Store& store);

}  // namespace korvale::claim
