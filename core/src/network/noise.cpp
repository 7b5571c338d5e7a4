/*
 * Runs the Noise XX handshake with X25519, ChaCha20-Poly1305 and BLAKE2s, and yields the two
 * transport ciphers. Three messages alternate between the sides, the initiator first. Both sides
 * keep a running hash of the exchange and a chaining key that each key agreement renews. The hash
 * is the associated data of the encrypted parts, so the sides must mix the same bytes in the same
 * order or the next decryption fails. Once the messages are done, split turns the chaining key
 * into one cipher per direction and clears the secrets.
 */
#include "network/noise.hpp"

#include <cstring>
#include <memory>

#include <openssl/evp.h>
#include <sodium.h>

#include "base/error.hpp"
#include "base/sodium_init.hpp"

namespace korvale::network::noise {
namespace {

// BLAKE2s takes its input in 64-byte blocks, and HMAC pads its key to that size.
constexpr std::size_t kBlockLength = 64;

// Fetched on first use and then kept. A throw leaves the static unset, so the next call tries
// again.
const EVP_MD* blake2s_md() {
    static const EVP_MD* md = [] {
        const EVP_MD* found = EVP_MD_fetch(nullptr, "BLAKE2S-256", nullptr);
        if (!found) throw Error("BLAKE2s-256 unavailable");
        return found;
    }();
    return md;
}

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

class Blake2s {
public:
    Blake2s() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), blake2s_md(), nullptr) != 1) throw Error("BLAKE2s init failed");
    }
    // An empty view may carry a null pointer, so it is not passed on; adding nothing leaves the
    // hash as it was.
    void update(ByteView data) {
        if (!data.empty() && EVP_DigestUpdate(ctx_.get(), data.data(), data.size()) != 1)
            throw Error("BLAKE2s update failed");
    }
    // Ends the context, which nothing here starts again, so each hash needs an object of its own.
    Hash finish() {
        Hash out{};
        unsigned int n = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &n) != 1 || n != out.size()) throw Error("BLAKE2s final failed");
        return out;
    }

private:
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx_;
};

// HKDF of the framework: two or three outputs of HASHLEN bytes.
void hkdf(ByteView chaining_key, ByteView input, std::uint8_t* out1, std::uint8_t* out2) {
    // The input is condensed into temp under the chaining key. The first output is the HMAC of
    // byte 1 under temp, the second that of the first output followed by byte 2.
    Hash temp = hmac_blake2s(chaining_key, input);
    const std::uint8_t one = 1;
    Hash first = hmac_blake2s(temp, ByteView(&one, 1));
    std::uint8_t second_input[33];
    std::memcpy(second_input, first.data(), 32);
    second_input[32] = 2;
    Hash second = hmac_blake2s(temp, ByteView(second_input, sizeof second_input));
    std::memcpy(out1, first.data(), 32);
    std::memcpy(out2, second.data(), 32);
    sodium_memzero(temp.data(), temp.size());
    sodium_memzero(first.data(), first.size());
    sodium_memzero(second.data(), second.size());
    sodium_memzero(second_input, sizeof second_input);
}

// Four zero bytes, then the counter with its lowest byte first: n = 258 gives 00 00 00 00 02 01 00
// 00 00 00 00 00.
void nonce_bytes(std::uint64_t n, std::uint8_t out[12]) {
    std::memset(out, 0, 4);
    for (int i = 0; i < 8; ++i) out[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
}

Key public_of(const SecretBytes& secret) {
    Key out{};
    // The length is tested first because crypto_scalarmult_base reads 32 bytes whatever the size.
    if (secret.size() != kKeyLength || crypto_scalarmult_base(out.data(), secret.data()) != 0)
        throw Error("invalid private key");
    return out;
}

}  // namespace

Hash blake2s(ByteView data) {
    Blake2s h;
    h.update(data);
    return h.finish();
}

// A key over 64 bytes is replaced by its hash and a shorter one is filled up with zeros, so an
// empty key acts as 64 zero bytes.
Hash hmac_blake2s(ByteView key, ByteView data) {
    std::uint8_t block[kBlockLength] = {};
    if (key.size() > kBlockLength) {
        Hash k = blake2s(key);
        std::memcpy(block, k.data(), k.size());
        sodium_memzero(k.data(), k.size());
    } else if (!key.empty()) {
        std::memcpy(block, key.data(), key.size());
    }
    std::uint8_t pad[kBlockLength];
    for (std::size_t i = 0; i < kBlockLength; ++i) pad[i] = block[i] ^ 0x36;
    Blake2s inner;
    inner.update(ByteView(pad, kBlockLength));
    inner.update(data);
    Hash inner_hash = inner.finish();
    // Made from block again, not from the inner pad, which is why block is wiped only at the end.
    for (std::size_t i = 0; i < kBlockLength; ++i) pad[i] = block[i] ^ 0x5c;
    Blake2s outer;
    outer.update(ByteView(pad, kBlockLength));
    outer.update(inner_hash);
    Hash out = outer.finish();
    sodium_memzero(block, sizeof block);
    sodium_memzero(pad, sizeof pad);
    sodium_memzero(inner_hash.data(), inner_hash.size());
    return out;
}

CipherState::CipherState(ByteView key) : has_key_(true) {
    if (key.size() != kKeyLength) throw Error("invalid cipher key length");
    std::memcpy(key_.data(), key.data(), kKeyLength);
}

CipherState::~CipherState() { sodium_memzero(key_.data(), key_.size()); }

// The key moves instead of being shared: the source is wiped and left without one, so two objects
// cannot go on encrypting with the same key and nonce.
CipherState::CipherState(CipherState&& other) noexcept
    : key_(other.key_), nonce_(other.nonce_), has_key_(other.has_key_) {
    sodium_memzero(other.key_.data(), other.key_.size());
    other.has_key_ = false;
    other.nonce_ = 0;
}

CipherState& CipherState::operator=(CipherState&& other) noexcept {
    // Without this test a self-assignment would wipe the key it had just set.
    if (this != &other) {
        key_ = other.key_;
        nonce_ = other.nonce_;
        has_key_ = other.has_key_;
        sodium_memzero(other.key_.data(), other.key_.size());
        other.has_key_ = false;
        other.nonce_ = 0;
    }
    return *this;
}

// With a key set, out needs room for the plaintext and kTagLength more. Without one the text
// passes through unchanged, which the first handshake message relies on.
std::size_t CipherState::encrypt(ByteView ad, ByteView plaintext, std::uint8_t* out) {
    if (!has_key_) {
        if (!plaintext.empty()) std::memmove(out, plaintext.data(), plaintext.size());
        return plaintext.size();
    }
    // The last nonce is reserved by the framework.
    if (nonce_ == UINT64_MAX) throw Error("nonce exhausted");
    std::uint8_t nonce[12];
    nonce_bytes(nonce_, nonce);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out, &written, plaintext.data(), plaintext.size(), ad.data(), ad.size(),
                                              nullptr, nonce, key_.data());
    // A nonce may serve only once per key. Both sides count alike, so messages must be decrypted
    // in the order they were encrypted.
    ++nonce_;
    return static_cast<std::size_t>(written);
}

std::size_t CipherState::decrypt(ByteView ad, ByteView ciphertext, std::uint8_t* out) {
    if (!has_key_) {
        if (!ciphertext.empty()) std::memmove(out, ciphertext.data(), ciphertext.size());
        return ciphertext.size();
    }
    if (nonce_ == UINT64_MAX) throw Error("nonce exhausted");
    if (ciphertext.size() < kTagLength) throw Error("decrypt error");
    std::uint8_t nonce[12];
    nonce_bytes(nonce_, nonce);
    unsigned long long written = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(out, &written, nullptr, ciphertext.data(), ciphertext.size(),
                                                  ad.data(), ad.size(), nonce, key_.data()) != 0)
        throw Error("decrypt error");
    // Reached only when the tag was accepted: a refused ciphertext throws without using up the
    // nonce.
    ++nonce_;
    return static_cast<std::size_t>(written);
}

XxHandshake::XxHandshake(Role role, ByteView static_secret, ByteView prologue, std::optional<ByteView> ephemeral_secret)
    : role_(role), ck_(32), s_(static_secret) {
    // libsodium must be ready before the key and random functions below are called.
    ensure_sodium();
    if (static_secret.size() != kKeyLength) throw Error("invalid private key");
    s_public_ = public_of(s_);
    // A given ephemeral secret makes the messages repeatable; otherwise a new random one is drawn
    // for this handshake.
    if (ephemeral_secret) {
        if (ephemeral_secret->size() != kKeyLength) throw Error("invalid private key");
        e_ = SecretBytes(*ephemeral_secret);
    } else {
        e_ = SecretBytes(kKeyLength);
        randombytes_buf(e_.data(), e_.size());
    }
    e_public_ = public_of(e_);
    // The name is longer than HASHLEN, so h starts as its hash.
    h_ = blake2s(as_bytes(kProtocolName));
    // The chaining key starts equal to h. The prologue goes into h alone, and if the sides pass
    // different ones, the first encrypted part of the second message fails to decrypt.
    std::memcpy(ck_.data(), h_.data(), h_.size());
    mix_hash(prologue);
}

XxHandshake::~XxHandshake() { sodium_memzero(h_.data(), h_.size()); }

void XxHandshake::mix_hash(ByteView data) {
    Blake2s hash;
    hash.update(h_);
    hash.update(data);
    h_ = hash.finish();
}

// Each call replaces both the chaining key and the cipher key, so what is encrypted afterwards
// depends on every key agreement so far.
void XxHandshake::mix_key(ByteView input_key_material) {
    std::uint8_t new_ck[32];
    std::uint8_t temp_k[32];
    hkdf(ck_.view(), input_key_material, new_ck, temp_k);
    std::memcpy(ck_.data(), new_ck, 32);
    cipher_ = CipherState(ByteView(temp_k, 32));
    sodium_memzero(new_ck, sizeof new_ck);
    sodium_memzero(temp_k, sizeof temp_k);
}

void XxHandshake::encrypt_and_hash(ByteView plaintext, Bytes& out) {
    // out may already hold earlier parts of the message, so the new part is appended after them.
    const std::size_t at = out.size();
    out.resize(at + plaintext.size() + (cipher_.has_key() ? kTagLength : 0));
    const std::size_t n = cipher_.encrypt(h_, plaintext, out.data() + at);
    // The hash takes the bytes as sent, not the plaintext, because the reader mixes what it
    // received.
    mix_hash(ByteView(out.data() + at, n));
}

Bytes XxHandshake::decrypt_and_hash(ByteView ciphertext) {
    // Without this test the subtraction below would wrap around for a short input.
    if (cipher_.has_key() && ciphertext.size() < kTagLength) throw Error("decrypt error");
    Bytes plain(ciphertext.size() - (cipher_.has_key() ? kTagLength : 0));
    // Decrypt into a scratch buffer big enough for either case.
    Bytes scratch(ciphertext.size());
    const std::size_t n = cipher_.decrypt(h_, ciphertext, scratch.data());
    if (n > 0) std::memcpy(plain.data(), scratch.data(), n);
    // Mixed in only after decryption, which needs h as it stood when the sender encrypted.
    mix_hash(ciphertext);
    return plain;
}

void XxHandshake::mix_dh(const SecretBytes& local, const Key& remote) {
    SecretBytes shared(kKeyLength);
    // A non-zero result means the shared value came out as all zeros, as a low-order remote key
    // would make it.
    if (crypto_scalarmult(shared.data(), local.data(), remote.data()) != 0) throw Error("invalid public key");
    mix_key(shared.view());
}

bool XxHandshake::my_turn() const noexcept {
    // Steps 0 and 2 belong to the initiator, step 1 to the responder.
    const bool initiator_turn = step_ % 2 == 0;
    return (role_ == Role::initiator) == initiator_turn;
}

Bytes XxHandshake::write_message(ByteView payload) {
    if (finished() || !my_turn()) throw Error("handshake message out of turn");
    Bytes out;
    // The longest key part is that of step 1, 32 bytes of e and 48 of encrypted s, so 96 is enough
    // to avoid growing the buffer.
    out.reserve(96 + payload.size() + kTagLength);
    switch (step_) {
        case 0:  // -> e
            out.insert(out.end(), e_public_.begin(), e_public_.end());
            mix_hash(e_public_);
            break;
        case 1:  // <- e, ee, s, es
            out.insert(out.end(), e_public_.begin(), e_public_.end());
            mix_hash(e_public_);
            // remote_ephemeral_ was set by reading the message before this one. This agreement
            // gives the first cipher key, so it must come before the static key is encrypted.
            mix_dh(e_, *remote_ephemeral_);
            encrypt_and_hash(s_public_, out);
            mix_dh(s_, *remote_ephemeral_);
            break;
        case 2:  // -> s, se
            encrypt_and_hash(s_public_, out);
            mix_dh(s_, *remote_ephemeral_);
            break;
    }
    // At step 0 there is no key yet, so that payload is sent readable; the later two are
    // encrypted.
    encrypt_and_hash(payload, out);
    if (out.size() > kMaxMessage) throw Error("message too long");
    ++step_;
    return out;
}

Bytes XxHandshake::read_message(ByteView message) {
    if (finished() || my_turn()) throw Error("handshake message out of turn");
    if (message.size() > kMaxMessage) throw Error("message too long");
    // Advances at only after the length test, so at never passes the end and the subtraction
    // cannot wrap.
    auto take_key = [&](std::size_t& at) {
        if (message.size() - at < kKeyLength) throw Error("message too short");
        Key k{};
        std::memcpy(k.data(), message.data() + at, kKeyLength);
        at += kKeyLength;
        return k;
    };
    auto take_static = [&](std::size_t& at) {
        // 48 bytes once a key is set, 32 of key and 16 of tag.
        const std::size_t len = kKeyLength + (cipher_.has_key() ? kTagLength : 0);
        if (message.size() - at < len) throw Error("message too short");
        Bytes plain = decrypt_and_hash(message.subspan(at, len));
        at += len;
        Key k{};
        std::memcpy(k.data(), plain.data(), kKeyLength);
        return k;
    };
    std::size_t at = 0;
    switch (step_) {
        case 0:  // -> e
            remote_ephemeral_ = take_key(at);
            mix_hash(*remote_ephemeral_);
            break;
        case 1:  // <- e, ee, s, es
            remote_ephemeral_ = take_key(at);
            mix_hash(*remote_ephemeral_);
            mix_dh(e_, *remote_ephemeral_);
            remote_static_ = take_static(at);
            // The writer computes the same secret from its static key and this side's ephemeral
            // key. The order of mixes must match the one in write_message.
            mix_dh(e_, *remote_static_);
            break;
        case 2:  // -> s, se
            remote_static_ = take_static(at);
            mix_dh(e_, *remote_static_);
            break;
    }
    // Everything after the keys is payload. Under a key even an empty payload must bring its tag,
    // so a message cut off after the keys is refused.
    Bytes payload = decrypt_and_hash(message.subspan(at));
    ++step_;
    return payload;
}

TransportState XxHandshake::split() {
    if (!finished()) throw Error("handshake not finished");
    std::uint8_t k1[32];
    std::uint8_t k2[32];
    hkdf(ck_.view(), ByteView(), k1, k2);
    TransportState t;
    CipherState first{ByteView(k1, 32)};
    CipherState second{ByteView(k2, 32)};
    sodium_memzero(k1, sizeof k1);
    sodium_memzero(k2, sizeof k2);
    // The first key serves the direction from initiator to responder, so the responder swaps the
    // pair; otherwise both would send with the same key.
    if (role_ == Role::initiator) {
        t.send = std::move(first);
        t.receive = std::move(second);
    } else {
        t.send = std::move(second);
        t.receive = std::move(first);
    }
    // The chaining key is gone after this, so the transport ciphers can be taken only once.
    ck_.clear();
    e_.clear();
    s_.clear();
    return t;
}

}  // namespace korvale::network::noise
