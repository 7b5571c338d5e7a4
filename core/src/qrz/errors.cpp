/*
 * Turns a QRZ reply that is not OK into an exception with a readable message, and blanks the API
 * key out of text. The reason is redacted and shortened before the result is judged, so the
 * messages that quote it use the prepared form.
 */
#include "qrz/errors.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "qrz/messages.hpp"
#include "qrz/service.hpp"

namespace korvale::qrz {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first at most limit characters (code points) of valid UTF-8.
std::optional<std::string> prepared_reason(const QrzReply& reply, std::string_view key) {
    const auto it = reply.find("REASON");
    if (it == reply.end()) return std::nullopt;
    // Redaction comes before any cutting: a key straddling the length limit would otherwise lose
    // its end, no longer match, and leave its first part in the message.
    std::string redacted = qrz_redact_key(it->second, key);
    std::string_view reason = redacted;
    // The last REASON: wins and the text stops at the next EXTENDED:, so "REASON:a REASON:b
    // EXTENDED:c" gives "b".
    if (const auto at = reason.rfind("REASON:"); at != std::string_view::npos) reason.remove_prefix(at + 7);
    if (const auto at = reason.find("EXTENDED:"); at != std::string_view::npos) reason = reason.substr(0, at);
    reason = text::first_characters(text::trim(reason), kReasonLimit);
    return std::string(reason);
}

}  // namespace

std::string qrz_redact_key(std::string_view text, std::string_view key) {
    std::string dehyphenated;
    for (char c : key)
        if (c != '-') dehyphenated += c;
    // Marks which bytes of out came from a marker, so no candidate searches them.
    std::string out(text);
    // Kept the same length as out, one flag per byte. With the key "k-l", the first pass puts in
    // "[klucz]"; the second looks for "kl" and would break up that marker if its bytes were not
    // flagged.
    std::vector<bool> inserted(out.size(), false);
    for (const std::string_view candidate : {key, std::string_view(dehyphenated)}) {
        // An empty candidate would match at every position without moving i, and the loop would
        // never end.
        if (candidate.empty()) continue;
        std::string next;
        std::vector<bool> next_inserted;
        std::size_t i = 0;
        while (i < out.size()) {
            bool hit = i + candidate.size() <= out.size();
            for (std::size_t j = 0; hit && j < candidate.size(); ++j)
                hit = !inserted[i + j] && lower(out[i + j]) == lower(candidate[j]);
            if (hit) {
                next += kKeyMarker;
                next_inserted.insert(next_inserted.end(), kKeyMarker.size(), true);
                i += candidate.size();
            } else {
                next += out[i];
                next_inserted.push_back(inserted[i]);
                ++i;
            }
        }
        out = std::move(next);
        inserted = std::move(next_inserted);
    }
    return out;
}

// Returns the reference it was given, so the caller's reply has to outlive the result.
const QrzReply& qrz_result_error(const QrzReply& reply, std::string_view key) {
    const std::optional<std::string> reason = prepared_reason(reply, key);
    const auto result = reply.find("RESULT");
    if (result == reply.end()) throw Error(tr(messages::kNoResult));
    if (result->second == "OK") return reply;
    const bool has_reason = reason && !reason->empty();
    if (result->second == "AUTH") {
        if (!has_reason) throw Error(tr(messages::kRefused));
        // The reason is searched in lower case, so QRZ's capitals do not matter; other AUTH
        // reasons are quoted as they are.
        if (text::ascii_lower(*reason).find("invalid api key") != std::string::npos)
            throw Error(format(messages::kKeyNotRecognised, kLogbookSite));
        throw Error(format(messages::kRefusedWithReason, *reason));
    }
    if (has_reason) throw Error(format(messages::kReason, *reason));
    throw Error(format(messages::kTurnedDown, result->second));
}

}  // namespace korvale::qrz
