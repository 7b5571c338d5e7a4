#include "sync/answer.hpp"

#include <string>
#include <variant>

#include "base/error.hpp"
#include "store/authorize.hpp"
#include "sync/round.hpp"
#include "sync/session_messages.hpp"

namespace korvale::sync {

void answer_session(store::Store& store, network::NoiseSession& session, const PairingBranch& pairing) {
    const Message first = read_message(session);
    if (const auto* sync = std::get_if<Sync>(&first)) return answer_sync(store, session, *sync);
    const bool pairs = std::holds_alternative<PairCodeRequest>(first) || std::holds_alternative<Pair>(first) ||
                       std::holds_alternative<PairRequest>(first);
    if (!pairs) throw Error("unexpected initial request");
    if (!pairing) throw Error("pairing refused on the other device");
    pairing(store, session, first);
}

void respond_session(store::Store& store, std::unique_ptr<network::SessionStream> stream, const PairingBranch& pairing,
                     const network::HandshakeOptions& options) {
    const store::SignedGrant own = store::own_device_grant(store);
    store::check_device_grant(store, own, own.body.device.transport_key);
    const store::DeviceSecrets secrets = store::check_secure_storage(store);
    network::NoiseSession session =
        network::respond_noise_session(std::move(stream), secrets.secrets.transport_secret.text(), options);
    try {
        answer_session(store, session, pairing);
    } catch (const Error&) {
        try {
            write_message(session, Message(ErrorReply{std::string(kRequestRejected)}));
        } catch (const Error&) {
            // the caller may already be gone; the reason below is what counts
        }
        throw;
    }
}

}  // namespace korvale::sync
