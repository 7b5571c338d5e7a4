/*
 * Turns a File into JSON text and back, and lets text become a File only after a chain of checks.
 * Reading throws at the first check that fails, with a message of its own, so a returned File
 * holds 1 to 250 claims of one sender, no two with the same digest. Writing makes none of these
 * checks. Neither function keeps state between calls.
 */
#include "qsl_file/qsl_file.hpp"

#include <set>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "claim/checks.hpp"
#include "claim/signing.hpp"

namespace korvale::qsl_file {
namespace {

constexpr Message kTooLarge{"Plik potwierdzeń przekracza 2 MiB.", "The confirmation file exceeds 2 MiB."};
constexpr Message kNotQslFile{"To nie jest plik potwierdzeń korvalea.", "This is not a korvale confirmation file."};
constexpr Message kVersion{"Nieobsługiwana wersja pliku potwierdzeń.", "Unsupported confirmation file version."};
constexpr Message kClaimCount{"Plik musi zawierać od 1 do 250 QSO.", "The file must contain from 1 to 250 QSOs."};
constexpr Message kBadSignature{"Podpis pliku jest nieprawidłowy.", "The file signature is invalid."};
constexpr Message kSenders{"Plik zawiera podpisy różnych nadawców.",
                           "The file contains signatures of different senders."};
constexpr Message kRepeated{"Plik zawiera powtórzoną deklarację.", "The file contains a repeated claim."};

}  // namespace

std::string write_qsl_file(const File& file) { return json::to_pretty(file); }

File read_qsl_file(std::string_view text) {
    if (text.size() > kSizeLimit) throw Error(tr(kTooLarge));
    File file;
    try {
        file = json::from_text<File>(text);
    } catch (const Error& e) {
        throw Error(tr(kNotQslFile), e);
    }
    if (file.format != kFormat) throw Error(tr(kVersion));
    if (file.claims.empty() || file.claims.size() > kClaimLimit) throw Error(tr(kClaimCount));
    // Refers into file.claims, so the vector must not grow or move while the loop runs; front() is
    // defined because an empty list was refused above.
    const std::string& sender = file.claims.front().claim.body.issuer_identity;
    std::set<std::string> digests;
    for (const claim::ClaimEnvelope& envelope : file.claims) {
        try {
            claim::verify_claim_signature(envelope);
        } catch (const Error& e) {
            throw Error(tr(kBadSignature), e);
        }
        if (envelope.claim.body.issuer_identity != sender) throw Error(tr(kSenders));
        // insert reports false in `second` when an earlier claim had this digest.
        if (!digests.insert(claim::signed_qso_claim_digest(envelope.claim)).second) throw Error(tr(kRepeated));
    }
    return file;
}

}  // namespace korvale::qsl_file
