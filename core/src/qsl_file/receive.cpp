/*
 * Matches the claims of a received file with the log's own contacts, and turns the operator's
 * choices into stored proofs. Both public operations go through preview_of, so accepting
 * recomputes the candidates from the text and the current views and relies on nothing kept from an
 * earlier preview. The accept runs in two passes: the first checks every selection, and the second
 * writes, after an unknown sender has been linked. An error in either pass leaves the transaction
 * uncommitted. The overloads without views differ only in reading them from the store.
 */
#include "qsl_file/receive.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "claim/checks.hpp"
#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "confirmation_match/claim_matching.hpp"
#include "confirmation_match/proofs.hpp"
#include "logbooks/view_queries.hpp"
#include "model/callsign.hpp"
#include "model/view.hpp"
#include "qsl_file/export.hpp"
#include "qsl_file/qsl_file.hpp"
#include "store/authorize.hpp"
#include "store/sqlite.hpp"

namespace korvale::qsl_file {
namespace {

constexpr Message kOwnFile{"To plik z Twojego dziennika. Wczytaj odpowiedź korespondenta.",
                           "This file comes from your own log. Load the other station's reply."};
// Polish only.
constexpr Message kSelectionCount{"Wybierz QSO do potwierdzenia.", "Wybierz QSO do potwierdzenia."};
constexpr Message kRecognizeFirst{"Najpierw potwierdź, od kogo otrzymałeś plik.",
                                  "First confirm who you received the file from."};
constexpr Message kChosenTwice{"Jedno QSO może być wybrane tylko raz.", "One QSO can be chosen only once."};
constexpr Message kNotInFile{"Deklaracja nie występuje w pliku.", "The claim is not in the file."};
constexpr Message kNoMatch{"Dane QSO nie pasują do deklaracji.", "The QSO data does not match the claim."};
constexpr Message kChanged{"QSO zmieniło się. Wczytaj plik ponownie.", "The QSO has changed. Load the file again."};

constexpr std::string_view kLabelSeparator = ", ";

// A live contact as the preview weighs it.
struct Contact {
    // Both pointers borrow from a view in the shared list; they hold good only while preview_of
    // keeps that list.
    const model::QsoView* view;
    const model::Qso* qso;
    claim::ModeGroup mode_group;
};

// The contact's side of the claim: what the contact would claim if it
// spoke of the same exchange.
claim::QsoClaim counterpart(const claim::QsoClaim& theirs, const Contact& c, const std::string& own_identity) {
    // Starting from a copy of theirs makes every member not overwritten below equal on both sides,
    // so only the members set here can cause a mismatch.
    claim::QsoClaim mine = theirs;
    mine.issuer_identity = own_identity;
    mine.issuer_callsign = c.qso->station_callsign;
    mine.counterparty_callsign = c.qso->call;
    mine.start_utc = c.qso->start_utc;
    mine.band = c.qso->band;
    mine.mode = c.qso->mode;
    mine.frequency_hz = c.qso->frequency_hz;
    mine.mode_group = c.mode_group;
    return mine;
}

claim::QslPreview preview_of(store::Store& store, const File& file, const model::LogViews& log_views) {
    const std::string own = store::require_context(store).authority;
    const std::string& sender = file.claims.front().claim.body.issuer_identity;
    if (sender == own) throw Error(tr(kOwnFile));

    // Held to the end of the function because every Contact points into these views.
    const std::shared_ptr<const std::vector<model::SharedView>> views = log_views();
    // The candidate test first compares the claim's issuer with the
    // contact's call by base callsign, before any time is read, so only
    // contacts of that base need weighing; they are listed in id order,
    // whatever order the views came in.
    std::unordered_map<std::string, std::vector<Contact>> by_base;
    for (const model::SharedView& v : *views)
        if (const model::Qso* q = model::current_qso(*v))
            by_base[model::base_callsign(q->call)].push_back({v.get(), q, claim::mode_group_value(q->mode)});
    for (auto& [base, contacts] : by_base)
        std::sort(contacts.begin(), contacts.end(),
                  [](const Contact& a, const Contact& b) { return a.view->id < b.view->id; });

    const claim::MatchProfile profile = confirmation_match::builtin_match_profile();
    std::set<std::string> callsigns;
    claim::QslPreview preview;
    preview.identity = sender;
    preview.entries.reserve(file.claims.size());
    for (const claim::ClaimEnvelope& envelope : file.claims) {
        const claim::QsoClaim& theirs = envelope.claim.body;
        claim::QslPreviewEntry entry;
        if (const auto found = by_base.find(model::base_callsign(theirs.issuer_callsign)); found != by_base.end()) {
            for (const Contact& c : found->second) {
                const claim::QsoClaim mine = counterpart(theirs, c, own);
                if (!confirmation_match::claims_match_candidate(mine, theirs, profile)) continue;
                const claim::Divergence d = confirmation_match::claim_divergence(mine, theirs, profile);
                // A preview offers exact pairs only: a difference in suffix or frequency drops the
                // contact. That is why the accept can record a Divergence with both flags false.
                if (d.suffix || d.frequency) continue;
                // The mode must agree by itself, letter case aside: "ft8" and "FT8" pair up, "FT8"
                // and "FT4" do not.
                if (!text::ascii_iequals(c.qso->mode, theirs.mode)) continue;
                entry.candidates.push_back(*c.view);
            }
        }
        // The set drops repeats and sorts, so the callsign list, and the link label made from it,
        // does not depend on the order of the claims.
        callsigns.insert(theirs.issuer_callsign);
        entry.digest = claim::signed_qso_claim_digest(envelope.claim);
        entry.claim = theirs;
        // Pushed even with no candidates, so entries[i] always belongs to file.claims[i]; the
        // accept pairs them by index.
        preview.entries.push_back(std::move(entry));
    }
    preview.known = claim::load_peer_links(store).contains(sender);
    preview.callsigns.assign(callsigns.begin(), callsigns.end());
    return preview;
}

// The sender's callsigns as a link label, as many whole callsigns as the
// label limit holds: a file from a station of many portable forms must
// still be accepted. Claim callsigns are ASCII, so a byte cut is safe.
std::string link_label(const std::vector<std::string>& callsigns) {
    std::string label;
    for (const std::string& call : callsigns) {
        // Length after adding this callsign: a label of 5 bytes and a callsign of 7 need 5 + 2 + 7
        // = 14. The first that does not fit ends the label, even if a shorter one follows.
        const std::size_t grown = label.size() + (label.empty() ? 0 : kLabelSeparator.size()) + call.size();
        if (grown > claim::kLinkLabelLimit) break;
        if (!label.empty()) label += kLabelSeparator;
        label += call;
    }
    return label;
}

std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

model::LogViews stored_log_views(store::Store& store) {
    // Reads the store each time it is called, not when it is made, so the accept gets views read
    // inside its transaction. It holds a reference, so the store must outlive it.
    return [&store] {
        auto views = std::make_shared<std::vector<model::SharedView>>();
        for (model::QsoView& v : logbooks::current_qso_views(store))
            views->push_back(std::make_shared<const model::QsoView>(std::move(v)));
        return std::shared_ptr<const std::vector<model::SharedView>>(std::move(views));
    };
}

}  // namespace

claim::QslPreview preview_qsl_file(store::Store& store, std::string_view text, const model::LogViews& views) {
    return preview_of(store, read_qsl_file(text), views);
}

claim::QslPreview preview_qsl_file(store::Store& store, std::string_view text) {
    return preview_qsl_file(store, text, stored_log_views(store));
}

std::vector<Uuid> accept_qsl_file(store::Store& store, std::string_view text, std::span<const Selection> selected,
                                  bool recognize, const Clock& clock) {
    return accept_qsl_file(store, text, selected, recognize, stored_log_views(store), clock);
}

std::vector<Uuid> accept_qsl_file(store::Store& store, std::string_view text, std::span<const Selection> selected,
                                  bool recognize, const model::LogViews& views, const Clock& clock) {
    if (selected.empty() || selected.size() > kClaimLimit) throw Error(tr(kSelectionCount));
    // Immediate mode takes SQLite's write lock at the start, so no other connection can change a
    // contact between the checks and the writes.
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const File file = read_qsl_file(text);
    // The views are asked for inside the transaction: the pairs are checked
    // against the contacts as they stand when the proofs are written.
    const claim::QslPreview preview = preview_of(store, file, views);
    if (!recognize && !preview.known) throw Error(tr(kRecognizeFirst));

    // Both maps are keyed by views of the digests in preview.entries, so preview must stay
    // unchanged while they live. read_qsl_file has refused repeated digests, so no emplace is
    // dropped.
    std::map<std::string_view, const claim::ClaimEnvelope*> envelopes;
    std::map<std::string_view, const claim::QslPreviewEntry*> entries;
    for (std::size_t i = 0; i < file.claims.size(); ++i) {
        envelopes.emplace(preview.entries[i].digest, &file.claims[i]);
        entries.emplace(preview.entries[i].digest, &preview.entries[i]);
    }

    std::set<Uuid> chosen_contacts;
    std::set<std::string_view> chosen_claims;
    for (const Selection& s : selected) {
        if (!chosen_contacts.insert(s.qso).second || !chosen_claims.insert(s.digest).second)
            throw Error(tr(kChosenTwice));
        const auto entry = entries.find(s.digest);
        if (entry == entries.end()) throw Error(tr(kNotInFile));
        const auto& candidates = entry->second->candidates;
        const auto candidate =
            std::find_if(candidates.begin(), candidates.end(), [&](const model::QsoView& v) { return v.id == s.qso; });
        if (candidate == candidates.end()) throw Error(tr(kNoMatch));
        std::vector<std::string> heads;
        for (const model::Variant& v : candidate->variants) heads.push_back(v.head.text());
        // Both lists are sorted first, so order is ignored but count is not: {b, a} equals {a, b},
        // while {a} expected against {a, b} found means the contact gained a head since the
        // preview.
        if (sorted(heads) != sorted(s.expected_heads)) throw Error(tr(kChanged));
    }

    // `recognize` changes nothing for a sender already known: the link is made only when there was
    // none.
    if (!preview.known) claim::link_peer(store, preview.identity, link_label(preview.callsigns), clock);
    // Loaded once, before the loop issues new claims. That is enough because no contact is chosen
    // twice, so no selection needs a claim issued for an earlier one.
    const std::vector<claim::LocalClaim> own_claims = claim::load_claims(store);
    std::set<std::pair<Uuid, std::string>> proven;
    for (const auto& outcome : confirmation_match::match_proof_outcomes(store))
        if (outcome.current) proven.emplace(outcome.proof.body.qso_id, outcome.proof.body.peer_claim_digest);

    std::vector<Uuid> accepted;
    accepted.reserve(selected.size());
    for (const Selection& s : selected) {
        const claim::LocalClaim own = qsl_file_claims(store, s.qso, own_claims, clock);
        (void)claim::import_claim(store, *envelopes.at(s.digest));
        // confirm_match takes the own claim's id and the peer claim's digest, so both claims are
        // obtained before it runs. A pair already proven skips only this step and is still
        // answered.
        if (!proven.contains({s.qso, s.digest}))
            (void)confirmation_match::confirm_match(store, own.envelope.claim.body.claim_id, s.digest,
                                                    claim::Divergence{false, false}, clock);
        accepted.push_back(s.qso);
    }
    tx.commit();
    return accepted;
}

}  // namespace korvale::qsl_file
