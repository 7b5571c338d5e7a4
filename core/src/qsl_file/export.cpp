/*
 * Builds the text of a confirmation file for contacts with one correspondent, and a file name to
 * go with it. build_qsl_file checks the selection, then gathers one claim per contact inside a
 * single transaction, where qsl_file_claims reuses a stored claim that still fits or issues a new
 * one. qsl_file_name works separately from the same ids and writes nothing.
 */
#include "qsl_file/export.hpp"

#include <set>
#include <vector>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "claim/claims.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/view.hpp"
#include "qsl_file/qsl_file.hpp"
#include "store/sqlite.hpp"

namespace korvale::qsl_file {
namespace {

// These exist in Polish only.
constexpr Message kIdCount{"Wybierz od 1 do 250 QSO.", "Wybierz od 1 do 250 QSO."};
constexpr Message kNoQso{"Brak QSO.", "Brak QSO."};
constexpr Message kOneCorrespondent{"Wybierz QSO z jednym korespondentem.", "Wybierz QSO z jednym korespondentem."};
constexpr Message kTooLargeToWrite{"Plik przekracza 2 MiB; wybierz mniej QSO.",
                                   "Plik przekracza 2 MiB; wybierz mniej QSO."};
constexpr Message kNotLive{"Najpierw rozwiąż konflikt lub przywróć QSO.",
                           "Resolve the conflict or restore the QSO first."};

constexpr std::string_view kExtension = ".qsl";
constexpr std::string_view kFallbackName = "potwierdzenia.qsl";

// The contact a file speaks for: live, with a put or restore on top.
model::Qso current_contact(store::Store& store, const Uuid& id) {
    const model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
    const model::Qso* qso = model::current_qso(view);
    if (!qso) throw Error(tr(kNoQso));
    return *qso;
}

// The UTC date of a start, or empty. Stored starts are RFC 3339, so the ten
// bytes are digits and dashes; anything else is left out of the name rather
// than let into a path.
std::string date_of(std::string_view start) {
    // The length is checked first because substr alone would accept a shorter string and return
    // fewer than ten characters.
    if (start.size() < 10) return {};
    const std::string_view date = start.substr(0, 10);
    for (char c : date)
        if (!((c >= '0' && c <= '9') || c == '-')) return {};
    return std::string(date);
}

std::string joined(const std::set<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& p : parts) {
        // Empty parts are skipped so that no stray separator appears. The set has already dropped
        // duplicates and sorted the rest.
        if (p.empty()) continue;
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

}  // namespace

std::string build_qsl_file(store::Store& store, std::span<const Uuid> ids, const Clock& clock) {
    if (ids.empty() || ids.size() > kClaimLimit) throw Error(tr(kIdCount));
    // Duplicate ids collapse here, so each contact gives one claim, in id order.
    const std::set<Uuid> ordered(ids.begin(), ids.end());
    std::string call;
    bool first = true;
    for (const Uuid& id : ordered) {
        const model::Qso qso = current_contact(store, id);
        // Compares each call with the one before it, which is enough to prove them all equal. The
        // first flag lets the first contact through whatever its call is.
        if (!first && qso.call != call) throw Error(tr(kOneCorrespondent));
        call = qso.call;
        first = false;
    }

    // Opened before the stored claims are read, so no other connection can add or change claims
    // between that read and the commit.
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const std::vector<claim::LocalClaim> claims = claim::load_claims(store);
    File file{std::string(kFormat), {}};
    file.claims.reserve(ordered.size());
    for (const Uuid& id : ordered) file.claims.push_back(qsl_file_claims(store, id, claims, clock).envelope);
    std::string text = write_qsl_file(file);
    // Tested before the commit, so a file that is too large ends the call without committing the
    // claims issued for it.
    if (text.size() > kSizeLimit) throw Error(tr(kTooLargeToWrite));
    tx.commit();
    return text;
}

claim::LocalClaim qsl_file_claims(store::Store& store, const Uuid& id, std::span<const claim::LocalClaim> claims,
                                  const Clock& clock) {
    const model::QsoView view = logbooks::load_qso_view(store, id);
    if (!model::is_live(view)) throw Error(tr(kNotLive));
    const model::Qso* qso = model::current_qso(view);
    if (!qso) throw Error(tr(kNoQso));
    for (const claim::LocalClaim& c : claims) {
        if (c.qso_id != id) continue;
        // Recomputes the commitment from the claim's own salt and the contact as it is now. A
        // match means the claim still speaks for the current content and can be reused; after an
        // edit the values differ and a new claim is issued below.
        if (claim::claim_commitment(c.salt, id, *qso) == c.envelope.claim.body.source_qso_commitment) return c;
    }
    return claim::issue_claim(store, id, std::nullopt, clock);
}

std::string qsl_file_name(store::Store& store, std::span<const Uuid> ids) {
    // Sets make repeated callsigns and dates appear once in the name, however many contacts share
    // them.
    std::set<std::string> own, correspondents, dates;
    for (const Uuid& id : ids) {
        const model::Qso qso = current_contact(store, id);
        own.insert(qsl_file_name_part(qso.station_callsign));
        correspondents.insert(qsl_file_name_part(qso.call));
        if (std::string date = date_of(qso.start_utc); !date.empty()) dates.insert(std::move(date));
    }
    std::string name;
    const auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!name.empty()) name += '_';
        name += part;
    };
    add(joined(own, "+"));
    add(joined(correspondents, "+"));
    // ISO dates sort as text in time order, so the ends of the set are the earliest and latest.
    // Contacts on 2024-05-01, 2024-05-03 and 2024-05-07 give 2024-05-01_2024-05-07; a single day
    // is written once.
    if (!dates.empty()) add(dates.size() == 1 ? *dates.begin() : *dates.begin() + "_" + *dates.rbegin());
    // Reached when no callsign or date left any usable characters, so the name is never just an
    // extension.
    if (name.empty()) return std::string(kFallbackName);
    return name + std::string(kExtension);
}

// Reduces a callsign to characters that fit in a file name: "x1y/p" becomes "X1Y-P". A slash turns
// into a dash because it would otherwise split the path, and anything else outside letters, digits
// and dashes is dropped, so the result can be empty.
std::string qsl_file_name_part(std::string_view callsign) {
    std::string out;
    for (char c : text::ascii_upper(text::trim(callsign))) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            out += c;
        else if (c == '-' || c == '/')
            out += '-';
    }
    return out;
}

}  // namespace korvale::qsl_file
