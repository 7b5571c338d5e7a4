#include "base/hash.hpp"

#include <openssl/evp.h>
#include <sodium.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/sodium_init.hpp"

namespace korvale {

void ensure_sodium() {
    // sodium_init is safe to call twice, but one call suffices; the static's
    // initialisation is serialised by the language.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw Error("cannot initialise libsodium");
}

namespace {

// Fetched once: the predefined digest is looked up again at every use,
// under a lock that threads hashing side by side contend for.
const EVP_MD* sha256_md() {
    static const EVP_MD* md = [] {
        EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        if (fetched == nullptr) throw Error("SHA-256 is not available");
        return fetched;
    }();
    return md;
}

}  // namespace

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, sha256_md(), nullptr) != 1)
        throw Error("cannot start a SHA-256 digest");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(ByteView data) {
    if (!state_ || state_->ctx == nullptr) throw Error("SHA-256 digest already finished");
    if (data.empty()) return;
    if (EVP_DigestUpdate(state_->ctx, data.data(), data.size()) != 1) throw Error("SHA-256 update failed");
}

Sha256 Sha256::copy() const {
    if (!state_ || state_->ctx == nullptr) throw Error("SHA-256 digest already finished");
    Sha256 out;
    if (EVP_MD_CTX_copy_ex(out.state_->ctx, state_->ctx) != 1) throw Error("cannot copy a SHA-256 digest");
    return out;
}

Digest Sha256::finish() {
    if (!state_ || state_->ctx == nullptr) throw Error("SHA-256 digest already finished");
    Digest out{};
    unsigned int len = 0;
    const int ok = EVP_DigestFinal_ex(state_->ctx, out.data(), &len);
    EVP_MD_CTX_free(state_->ctx);
    state_->ctx = nullptr;
    if (ok != 1 || len != out.size()) throw Error("SHA-256 finish failed");
    return out;
}

Digest sha256(ByteView data) {
    // One context per thread, started afresh for each digest: making and
    // freeing one costs about as much as hashing a short text.
    thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Digest out{};
    unsigned int len = 0;
    static const std::uint8_t empty = 0;
    if (!ctx || EVP_DigestInit_ex2(ctx.get(), sha256_md(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.empty() ? &empty : data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
        throw Error("SHA-256 failed");
    return out;
}

std::string sha256_hex(ByteView data) {
    const Digest d = sha256(data);
    return hex_encode(ByteView(d));
}

Digest hmac_sha256(ByteView key, ByteView data) {
    static const std::uint8_t empty = 0;
    Digest out{};
    std::size_t len = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.empty() ? &empty : key.data(), key.size(),
                  data.empty() ? &empty : data.data(), data.size(), out.data(), out.size(), &len) == nullptr ||
        len != out.size())
        throw Error("HMAC-SHA256 failed");
    return out;
}

void random_bytes(std::span<std::uint8_t> out) {
    ensure_sodium();
    if (!out.empty()) randombytes_buf(out.data(), out.size());
}

Bytes random_bytes(std::size_t n) {
    Bytes out(n);
    random_bytes(std::span<std::uint8_t>(out));
    return out;
}

bool constant_time_equal(ByteView a, ByteView b) noexcept {
    // Lengths are not secret; only the contents are compared in fixed time.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace korvale
