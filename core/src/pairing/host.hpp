#pragma once
// The answering side of pairing: the branches an answering session takes
// when its first message is pair_code_request, pair (with an invitation
// token) or pair_request, each ending with `paired` or a failure.
#include <memory>
#include <string_view>

#include "network/noise_session.hpp"
#include "pairing/window.hpp"
#include "store/store.hpp"
#include "sync/answer.hpp"
#include "sync/message.hpp"

namespace korvale::pairing {

void answer_pair_code_request(store::Store& store, network::NoiseSession& session, const sync::PairCodeRequest& request,
                              PairingHooks& hooks);
void answer_pair(store::Store& store, network::NoiseSession& session, const sync::Pair& request);
void answer_pair_request(store::Store& store, network::NoiseSession& session, const sync::PairRequest& request,
                         PairingHooks& hooks);

// The branch an answering session runs for a pairing first message.
sync::PairingBranch pairing_branch(std::shared_ptr<PairingHooks> hooks);

}  // namespace korvale::pairing
