#pragma once
// One account at a callsign directory (the QRZ XML service or HamQTH): its
// sign-in, the session key it hands out, kept and reused until the
// directory calls it expired, and the reading of one callsign's answer.
// Answers are found by text search, not parsed as XML: the directories'
// answers are small and fixed in shape, and a parser would read entity and
// CDATA forms these never use differently from the search.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.hpp"
#include "base/secret.hpp"
#include "base/threads.hpp"
#include "http/web_fetch.hpp"
#include "model/lookup_records.hpp"

namespace korvale::lookup {

// The directories by their web domains, as profiles and their sources name
// them.
inline constexpr std::string_view kQrzLabel = "qrz.com";
inline constexpr std::string_view kHamQthLabel = "hamqth.com";
std::string_view directory_label(model::Provider provider) noexcept;

// One point in time for every request of a lookup; none leaves each request
// the fetcher's own limit.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Shared between the session's client map and the lookups using it; the
// key's lock is held only to copy or replace it, never during a request.
struct LookupContext {
    LookupContext(model::Provider provider, std::string username, SecretBytes password,
                  std::shared_ptr<const http::WebFetcher> fetcher)
        : username(std::move(username)),
          password(std::move(password)),
          fetcher(std::move(fetcher)),
          provider(provider) {}
    std::string username;
    SecretBytes password;
    std::shared_ptr<const http::WebFetcher> fetcher;
    Guarded<std::optional<SecretBytes>> session{std::string("blokada sesji lookup")};
    model::Provider provider;
};

struct NotFound {};
struct SessionExpired {};
using QueryOutcome = std::variant<model::Profile, NotFound, SessionExpired, Error>;

// Every byte but ASCII letters, digits and -._~ as %XX.
std::string percent_encode_query_value(std::string_view value);

// The text of the first <name>…</name>, ASCII case ignored in the tags,
// trimmed, with the XML entities and character references decoded; none
// when absent or empty.
std::optional<std::string> lookup_xml_field(std::string_view xml, std::string_view name);
// The raw content between the same two tags, possibly empty.
std::optional<std::string_view> lookup_xml_element(std::string_view xml, std::string_view name);

// The sign-in and query addresses; both carry secrets, so callers wipe them
// after use and never show them.
std::string directory_login_url(model::Provider provider, std::string_view username, std::string_view password);
std::string directory_query_url(model::Provider provider, std::string_view session_key, std::string_view callsign);

// Signs in; the new key replaces the context's.
SecretBytes directory_login(LookupContext& context, const Deadline& deadline);
QueryOutcome query_directory(const LookupContext& context, std::string_view session_key, std::string_view callsign,
                             UtcTime observed_at, const Deadline& deadline);
// The stored key, or a sign-in first; one new sign-in and one more query
// when the directory calls the key expired. None for an unknown callsign.
std::optional<model::Profile> lookup_with_session(LookupContext& context, std::string_view callsign,
                                                  UtcTime observed_at, const Deadline& deadline);
// One sign-in under the fetcher's own limit.
void verify_lookup_account(LookupContext& context);

}  // namespace korvale::lookup
