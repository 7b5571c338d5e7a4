/*
 * Carries the peer confirmation requests to the claim modules, each over a store opened for that
 * request. Pasted input that has to be parsed is parsed first, so malformed text fails before a
 * store is opened.
 */
#include "handlers/services/claims.hpp"

#include <optional>

#include "base/error.hpp"
#include "base/text.hpp"
#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/records.hpp"
#include "confirmation_match/proofs.hpp"
#include "handlers/messages.hpp"
#include "handlers/services/qrz_check.hpp"

namespace korvale::handlers {

void handle_link_peer(session::Session& session, const requests::LinkPeer& request) {
    store::Store store = session::open_joined_store(session);
    claim::link_peer(store, request.identity, text::trim(request.label));
}

void handle_issue_claim(session::Session& session, const requests::IssueClaim& request) {
    refuse_in_listener_logbook(session);
    std::optional<std::string> grid;
    // A blank grid counts as none given: spaces alone leave it empty, and " JO62 " becomes "JO62".
    if (request.grid && !text::trim(*request.grid).empty()) grid = std::string(text::trim(*request.grid));
    store::Store store = session::open_joined_store(session);
    claim::issue_claim(store, request.qso, grid);
}

std::string handle_export_claim(session::Session& session, const requests::ExportClaim& request) {
    store::Store store = session::open_joined_store(session);
    const std::optional<claim::LocalClaim> found = claim::load_claim(store, request.claim);
    // An unknown claim id is reported as an error, not as an empty text.
    if (!found) throw Error(messages::no_such_claim());
    return claim::claim_to_pretty_json(found->envelope);
}

void handle_import_claim(session::Session& session, const requests::ImportClaim& request) {
    claim::ClaimEnvelope envelope;
    // Only the parsing sits inside the try. Errors from opening the store or importing thus keep
    // their own message, while a parse failure becomes "not a claim" with its cause attached.
    try {
        envelope = claim::read_claim_envelope(text::trim(request.envelope));
    } catch (...) {
        throw Error(messages::not_a_claim(), current_error());
    }
    store::Store store = session::open_joined_store(session);
    claim::import_claim(store, envelope);
}

void handle_confirm_match(session::Session& session, const requests::ConfirmMatch& request) {
    // An absent acceptance is passed as null, which keeps it distinct from a value that was given.
    const claim::Divergence accepted =
        claim::read_divergence_request(request.accepted.given() ? &request.accepted.value : nullptr);
    store::Store store = session::open_joined_store(session);
    confirmation_match::confirm_match(store, request.claim, text::trim(request.peer_claim), accepted);
}

}  // namespace korvale::handlers
