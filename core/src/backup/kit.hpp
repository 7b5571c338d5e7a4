#pragma once
// The recovery kit: the collection's authority secret sealed under a
// passphrase (Argon2id, XChaCha20-Poly1305), with the public facts needed
// to open and check it. The header is the seal's associated data, so a
// changed header member fails opening like a wrong passphrase.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"

namespace korvale::backup {

inline constexpr std::string_view kKitFormat = "korvale.recovery-kit/1";
inline constexpr std::size_t kShortestPassphrase = 12;  // Unicode scalar values
inline constexpr std::size_t kKitFileLimit = 16384;

struct Kdf {
    std::string algorithm;
    std::string salt;  // base64
    std::uint32_t memory_kib = 0;
    std::uint32_t iterations = 0;
    std::uint32_t parallelism = 0;
    bool operator==(const Kdf&) const = default;
};

struct KitHeader {
    std::string format;
    Uuid collection;
    std::string authority;
    std::string fingerprint;
    std::string created_at;  // "%Y-%m-%dT%H:%M:%SZ"
    Kdf kdf;
    std::string nonce;  // base64
    bool operator==(const KitHeader&) const = default;
};

struct Kit {
    KitHeader header;
    std::string sealed;  // base64 of ciphertext and tag
    bool operator==(const Kit&) const = default;
};

struct Secrets {
    SecretBytes authority_secret;
};

constexpr auto json_record(json::type_t<Kdf>) {
    return json::record<Kdf>("Kdf", json::field("algorithm", &Kdf::algorithm), json::field("salt", &Kdf::salt),
                             json::field("memory_kib", &Kdf::memory_kib), json::field("iterations", &Kdf::iterations),
                             json::field("parallelism", &Kdf::parallelism));
}
constexpr auto json_record(json::type_t<KitHeader>) {
    return json::record<KitHeader>(
        "KitHeader", json::field("format", &KitHeader::format), json::field("collection", &KitHeader::collection),
        json::field("authority", &KitHeader::authority), json::field("fingerprint", &KitHeader::fingerprint),
        json::field("created_at", &KitHeader::created_at), json::field("kdf", &KitHeader::kdf),
        json::field("nonce", &KitHeader::nonce));
}
// The written form: the header's members at the kit's top level, then
// sealed. Reading goes through read_kit, which fixes the order of its checks.
constexpr auto json_record(json::type_t<Kit>) {
    return json::record<Kit>("Kit", json::flattened(&Kit::header), json::field("sealed", &Kit::sealed));
}

// The file form. Refusals, first failure wins: not an object ("expected
// struct Kit"), a second sealed, no sealed, the header's own duplicate,
// missing and type errors, then the first member that is neither a header
// member nor sealed ("unknown field `note`", no list of names).
Kit read_kit(ByteView bytes);
// Pretty JSON, two spaces per level, no line feed after the last brace.
std::string write_kit_pretty(const Kit& kit);
// Canonical JSON of the seven header members: the seal's associated data.
std::string kit_associated_data(const KitHeader& header);
json::Value kit_header_to_value(const KitHeader& header);
// {"authority_secret":"<secret>"} in a wiping buffer.
SecretBytes write_secrets(const SecretBytes& secret);
Secrets read_secrets(ByteView plaintext);

// The 32-byte sealing key; the checks run before any hashing, their texts
// pinned by KitKey.RefusesWhatItCannotUse in core/tests/backup/kit_test.cpp.
SecretBytes derive_kit_key(const SecretBytes& passphrase, const Kdf& kdf);
Kit seal_recovery_kit(const Uuid& collection, const SecretBytes& authority_secret, const SecretBytes& passphrase,
                      std::string_view created_at);
// The authority secret, once the seal opens and the secret matches the
// kit's authority key.
SecretBytes open_recovery_kit(const Kit& kit, const SecretBytes& passphrase);

// At most 16 KiB; never read past 16385 bytes.
Kit read_recovery_kit(const std::filesystem::path& path);
// Creates a new file; anything already at the path is left alone and refused.
void write_recovery_kit(const std::filesystem::path& path, const Kit& kit);

}  // namespace korvale::backup

KORVALE_JSON_EXTERN_VALUE(korvale::backup::KitHeader)
