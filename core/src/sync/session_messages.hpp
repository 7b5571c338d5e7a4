#pragma once
// One message at a time over an encrypted session; the session carries the
// message texts (framing, chunks and the 8 MiB bound are its own).
#include <concepts>
#include <string_view>
#include <type_traits>

#include "network/noise_session.hpp"
#include "sync/message.hpp"

namespace korvale::sync {

void write_message(network::NoiseSession& session, const Message& message);

// As serialize_message: no kind alone, copied into a Message on the way.
template <class Kind>
requires(!std::same_as<std::remove_cvref_t<Kind>, Message>) void write_message(network::NoiseSession&,
                                                                               const Kind&) = delete;

// A peer's `error` ends the exchange here as "peer: " and its text; the
// refusal of a peer whose disk is full, in the operator's words.
Message read_message(network::NoiseSession& session);
// The same for a message text already read.
Message parse_received(std::string_view text);

}  // namespace korvale::sync
