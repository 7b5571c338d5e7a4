/*
 * Seals a collection's authority secret under a passphrase into a small JSON kit, and opens it
 * again. Sealing draws a salt and a nonce, derives a key with Argon2id, and encrypts the secret
 * with XChaCha20-Poly1305 while authenticating the header as associated data. Opening takes the
 * derivation parameters and the nonce from the header, so it bounds them before spending memory or
 * time on them. Both directions share derive_kit_key and kit_associated_data, and a change to
 * either one's result leaves existing kits unopenable.
 */
#include "backup/kit.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <argon2.h>
#include <fmt/format.h>
#include <sodium.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/hash.hpp"
#include "base/sodium_init.hpp"
#include "crypto/keys.hpp"
#include "crypto/secret_codec.hpp"

namespace korvale::backup {

namespace fs = std::filesystem;

// Found by argument-dependent lookup, so beside Secrets, not in the unnamed
// namespace.
constexpr auto json_record(json::type_t<Secrets>) {
    return json::record<Secrets>("Secrets", json::field("authority_secret", &Secrets::authority_secret));
}

namespace {

// The shape read_kit reads first: sealed before the header, so that a kit
// without sealed says so before anything of its header is looked at.
struct KitFile {
    std::string sealed;
    KitHeader header;
};

constexpr auto json_record(json::type_t<KitFile>) {
    return json::record<KitFile>("Kit", json::field("sealed", &KitFile::sealed), json::flattened(&KitFile::header));
}

// The top-level names read_kit accepts. A member added to the header must be added here too, or
// read_kit refuses the kits that carry it.
constexpr std::array<std::string_view, 8> kKitMembers = {"format",     "collection", "authority", "fingerprint",
                                                         "created_at", "kdf",        "nonce",     "sealed"};

// The costs put into new kits, memory being in KiB (65536 is 64 MiB). The limits below are the
// highest costs accepted from a kit, up to 256 MiB, so raising a written cost above its limit
// would make sealing itself fail in derive_kit_key.
constexpr std::uint32_t kMemoryWritten = 65536;
constexpr std::uint32_t kIterationsWritten = 3;
constexpr std::uint32_t kParallelismWritten = 1;
constexpr std::uint32_t kMemoryLimit = 262144;
constexpr std::uint32_t kIterationsLimit = 10;
constexpr std::uint32_t kParallelismLimit = 4;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// Base64 turns 3 bytes into 4 characters, so the 24-byte nonce takes exactly 32.
constexpr std::size_t kNonceText = 32;
// The longest salt accepted, 64 bytes, takes 22 groups of 4 characters with padding, which is 88.
constexpr std::size_t kSaltTextLimit = 88;
constexpr std::size_t kHeaderTextLimit = 128;

// A failed tag cannot tell a wrong key from altered bytes, so the message names both.
constexpr std::string_view kAlteredOrWrong = "wrong passphrase, or this file has been altered since it was written";

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "é" is the bytes C3 A9 and
// counts as 1.
std::size_t scalar_count(ByteView bytes) {
    std::size_t n = 0;
    for (auto b : bytes)
        if ((b & 0xC0) != 0x80) ++n;
    return n;
}

Bytes decode_or(std::string_view text, std::string_view message) {
    auto r = base64_decode(text);
    if (!r) throw Error(std::string(message), Error(r.error()));
    return std::move(*r);
}

}  // namespace

Kit read_kit(ByteView bytes) {
    auto read = json::from_bytes<KitFile>(bytes);
    // The flattened header ignores what it does not name; the kit refuses it.
    const auto tree = json::parse_buffered(bytes);
    // Only top-level names are compared here; members nested inside kdf are not looked at.
    for (const auto& m : tree.members())
        if (std::find(kKitMembers.begin(), kKitMembers.end(), m.key) == kKitMembers.end())
            throw Error(fmt::format("unknown field `{}`", m.key));
    return Kit{std::move(read.header), std::move(read.sealed)};
}

std::string write_kit_pretty(const Kit& kit) { return json::to_pretty(kit); }

// Binds the whole header to the sealed content: changing a header field, even created_at, makes
// decryption fail. Sealing and opening must produce the same bytes here.
std::string kit_associated_data(const KitHeader& header) { return json::to_canonical(header); }

json::Value kit_header_to_value(const KitHeader& header) { return json::to_value(header); }

// Assembled by hand inside SecretBytes, so that no ordinary string holds the secret on the way.
// The member name must match the one read_secrets expects. A secret of 64 digits gives 21 + 64 + 2
// = 87 bytes.
SecretBytes write_secrets(const SecretBytes& secret) {
    constexpr std::string_view open = "{\"authority_secret\":\"";
    constexpr std::string_view close = "\"}";
    // Secret texts are hex digits: nothing in them needs escaping.
    SecretBytes out(open.size() + secret.size() + close.size());
    std::memcpy(out.data(), open.data(), open.size());
    std::memcpy(out.data() + open.size(), secret.data(), secret.size());
    std::memcpy(out.data() + open.size() + secret.size(), close.data(), close.size());
    return out;
}

Secrets read_secrets(ByteView plaintext) { return json::from_bytes<Secrets>(plaintext); }

SecretBytes derive_kit_key(const SecretBytes& passphrase, const Kdf& kdf) {
    if (kdf.algorithm != "argon2id") throw Error(fmt::format("unsupported key derivation {}", kdf.algorithm));
    // Checked before Argon2 runs, because the numbers may come from a file and decide how much
    // memory and time the call takes.
    if (kdf.memory_kib > kMemoryLimit || kdf.iterations > kIterationsLimit || kdf.parallelism > kParallelismLimit)
        throw Error("recovery key derivation exceeds resource limits");
    if (kdf.salt.size() > kSaltTextLimit) throw Error("salt is too long");
    const Bytes salt = decode_or(kdf.salt, "invalid salt");
    // Still needed after the text limit: 88 characters without padding decode to 66 bytes.
    if (salt.size() < 16 || salt.size() > 64) throw Error("invalid salt length");
    const auto bad = [](std::string_view why) {
        return Error(fmt::format("invalid key derivation parameters: {}", why));
    };
    // Argon2 needs 8 KiB for each lane, so a parallelism of 4 needs at least 32. The separate test
    // against 8 covers a parallelism of 0, for which the product is 0.
    if (kdf.memory_kib < 8 || kdf.memory_kib < 8ULL * kdf.parallelism) throw bad("memory cost is too small");
    if (kdf.iterations == 0) throw bad("time cost is too small");
    if (kdf.parallelism == 0) throw bad("not enough threads");

    SecretBytes key(kKeyBytes);
    const int rc = argon2id_hash_raw(kdf.iterations, kdf.memory_kib, kdf.parallelism, passphrase.data(),
                                     passphrase.size(), salt.data(), salt.size(), key.data(), key.size());
    if (rc != ARGON2_OK) {
        key.clear();
        throw Error(fmt::format("cannot derive a key from the passphrase: {}", argon2_error_message(rc)));
    }
    return key;
}

Kit seal_recovery_kit(const Uuid& collection, const SecretBytes& authority_secret, const SecretBytes& passphrase,
                      std::string_view created_at) {
    // The minimum is counted in characters, not bytes, so accented letters do not count double.
    if (scalar_count(passphrase.view()) < kShortestPassphrase)
        throw Error(
            fmt::format("the passphrase must be at least {} characters: it is the only thing protecting this file",
                        kShortestPassphrase));
    std::string authority = crypto::public_key_hex_from_secret(authority_secret.text());
    const Bytes salt = random_bytes(kSaltBytes);
    const Bytes nonce = random_bytes(kNonceBytes);

    Kit kit;
    KitHeader& h = kit.header;
    h.format = std::string(kKitFormat);
    h.collection = collection;
    // Must come before the next line, which moves authority away.
    h.fingerprint = crypto::key_fingerprint(authority);
    h.authority = std::move(authority);
    h.created_at = std::string(created_at);
    h.kdf = Kdf{"argon2id", base64_encode(salt), kMemoryWritten, kIterationsWritten, kParallelismWritten};
    h.nonce = base64_encode(nonce);

    // Derived from the header's own kdf, so the parameters stored are the ones used.
    const SecretBytes key = derive_kit_key(passphrase, h.kdf);
    const SecretBytes plaintext = write_secrets(authority_secret);
    // The header must be complete by now. A field set after this line would not match the
    // authenticated text, and the kit could not be opened.
    const std::string ad = kit_associated_data(h);
    // The ciphertext is as long as the plaintext, with the tag appended: 87 bytes become 103.
    SecretBytes sealed(plaintext.size() + kTagBytes);
    unsigned long long sealed_size = 0;
    ensure_sodium();
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &sealed_size, plaintext.data(), plaintext.size(),
                                                   reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
                                                   nullptr, nonce.data(), key.data()) != 0)
        throw Error("cannot seal the recovery kit");
    kit.sealed = base64_encode(ByteView(sealed.data(), static_cast<std::size_t>(sealed_size)));
    return kit;
}

SecretBytes open_recovery_kit(const Kit& kit, const SecretBytes& passphrase) {
    const KitHeader& h = kit.header;
    // Sizes are bounded on the encoded text, before anything is decoded or a key is derived.
    if (kit.sealed.size() > kKitFileLimit || h.nonce.size() != kNonceText || h.created_at.size() > kHeaderTextLimit ||
        h.fingerprint.size() > kHeaderTextLimit)
        throw Error("invalid recovery kit size");
    if (h.format != kKitFormat) throw Error(fmt::format("unknown recovery kit format {}", h.format));
    try {
        // Called only for its refusal; the key itself is compared as text once the secret is out.
        crypto::parse_public_key(h.authority);
    } catch (const Error& e) {
        throw Error("invalid authority key in the kit", e);
    }
    const Bytes nonce = decode_or(h.nonce, "invalid nonce");
    // Text of the right length can still decode short: 32 characters ending in one "=" give 23
    // bytes. The cipher takes no nonce length and would read past the end.
    if (nonce.size() != kNonceBytes) throw Error("invalid nonce");
    const SecretBytes key = derive_kit_key(passphrase, h.kdf);
    const Bytes sealed = decode_or(kit.sealed, "invalid sealed content");
    const std::string ad = kit_associated_data(h);
    // Keeps the subtraction below from wrapping around to a huge size.
    if (sealed.size() < kTagBytes) throw Error(std::string(kAlteredOrWrong));

    SecretBytes plaintext(sealed.size() - kTagBytes);
    unsigned long long plain_size = 0;
    ensure_sodium();
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), &plain_size, nullptr, sealed.data(), sealed.size(),
                                                   reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
                                                   nonce.data(), key.data()) != 0)
        throw Error(std::string(kAlteredOrWrong));
    Secrets secrets;
    try {
        // The tag has already matched here, so a failure means unreadable content and gets a
        // message that does not blame the passphrase.
        secrets = read_secrets(ByteView(plaintext.data(), static_cast<std::size_t>(plain_size)));
    } catch (const Error& e) {
        throw Error("the recovery kit is not readable", e);
    }
    // The public key is computed from the secret and compared with the header's as exact text, so
    // a kit never yields a secret for a different authority than it names.
    if (crypto::public_key_hex_from_secret(secrets.authority_secret.text()) != h.authority)
        throw Error("the recovery kit contains a key that does not match the collection it names");
    return std::move(secrets.authority_secret);
}

Kit read_recovery_kit(const fs::path& path) {
    int err = 0;
    // Asks for one byte more than allowed, so that a file exactly at the limit can be told from a
    // longer one.
    const std::optional<std::string> bytes = files::read_regular(path, kKitFileLimit + 1, err);
    if (!bytes) {
        if (auto held = files::held_refusal(path, err)) throw *held;
        throw Error(fmt::format("cannot read recovery kit {}", path.string()), Error(std::strerror(err)));
    }
    if (bytes->size() > kKitFileLimit) throw Error("recovery kit exceeds 16 KiB");
    try {
        return read_kit(as_bytes(*bytes));
    } catch (const Error& e) {
        throw Error("invalid korvale recovery kit", e);
    }
}

void write_recovery_kit(const fs::path& path, const Kit& kit) {
    const auto exists_error = [&] {
        return Error(
            fmt::format("{} already exists; recovery kits are never overwritten, because the file already "
                        "there may be the only copy of another key",
                        path.string()));
    };
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as existing and is
    // refused.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) throw exists_error();
    // A bare file name has no parent path, and then there is no folder to create.
    if (path.has_parent_path()) files::create_private_folders(path.parent_path());
    const std::string text = write_kit_pretty(kit);
    // The check above can be overtaken by another process, so a false result here is reported as
    // an existing file as well.
    if (!files::write_new_synced(path, text)) throw exists_error();
}

}  // namespace korvale::backup

KORVALE_JSON_INSTANTIATE_VALUE(korvale::backup::KitHeader)
