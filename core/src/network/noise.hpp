#pragma once
// Noise_XX_25519_ChaChaPoly_BLAKE2s, the handshake every session runs: the
// symmetric and handshake states of the Noise framework for the XX pattern
// only, on libsodium (X25519, ChaCha20-Poly1305 IETF) and OpenSSL's BLAKE2s.
// Every secret is wiped when its holder goes away.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace korvale::network::noise {

inline constexpr std::string_view kProtocolName = "Noise_XX_25519_ChaChaPoly_BLAKE2s";
inline constexpr std::size_t kKeyLength = 32;
inline constexpr std::size_t kTagLength = 16;
inline constexpr std::size_t kMaxMessage = 65'535;

using Key = std::array<std::uint8_t, kKeyLength>;
using Hash = std::array<std::uint8_t, 32>;

Hash blake2s(ByteView data);
// HMAC over BLAKE2s (block size 64), as the framework's HKDF uses it.
Hash hmac_blake2s(ByteView key, ByteView data);

// One direction of a session: a key and the count of messages it sealed or
// opened. Without a key it passes bytes through, as the framework says.
class CipherState {
public:
    CipherState() = default;
    explicit CipherState(ByteView key);
    ~CipherState();
    CipherState(const CipherState&) = delete;
    CipherState& operator=(const CipherState&) = delete;
    CipherState(CipherState&& other) noexcept;
    CipherState& operator=(CipherState&& other) noexcept;

    bool has_key() const noexcept { return has_key_; }
    std::uint64_t nonce() const noexcept { return nonce_; }
    // Seals plaintext into out (plaintext.size() + 16 bytes); gives the length.
    std::size_t encrypt(ByteView ad, ByteView plaintext, std::uint8_t* out);
    // Opens ciphertext into out (ciphertext.size() - 16 bytes); "decrypt
    // error" when it does not authenticate, and the nonce stays.
    std::size_t decrypt(ByteView ad, ByteView ciphertext, std::uint8_t* out);

private:
    Key key_{};
    std::uint64_t nonce_ = 0;
    bool has_key_ = false;
};

struct TransportState {
    CipherState send;
    CipherState receive;
};

enum class Role { initiator, responder };

// The XX handshake of one side. The ephemeral secret is drawn fresh unless a
// test gives one (the published vectors fix them).
class XxHandshake {
public:
    XxHandshake(Role role, ByteView static_secret, ByteView prologue,
                std::optional<ByteView> ephemeral_secret = std::nullopt);
    ~XxHandshake();
    XxHandshake(const XxHandshake&) = delete;
    XxHandshake& operator=(const XxHandshake&) = delete;

    // The next message of this side with payload; throws when it is not this
    // side's turn or the message would exceed 65,535 bytes.
    Bytes write_message(ByteView payload);
    // Processes the peer's next message and gives its payload; a message that
    // is short, forged or altered throws the framework's error.
    Bytes read_message(ByteView message);

    bool finished() const noexcept { return step_ == 3; }
    const std::optional<Key>& remote_static() const noexcept { return remote_static_; }
    const Hash& handshake_hash() const noexcept { return h_; }
    // The two cipher states once the three messages are done.
    TransportState split();

private:
    void mix_hash(ByteView data);
    void mix_key(ByteView input_key_material);
    void encrypt_and_hash(ByteView plaintext, Bytes& out);
    Bytes decrypt_and_hash(ByteView ciphertext);
    void mix_dh(const SecretBytes& local, const Key& remote);
    bool my_turn() const noexcept;

    Role role_;
    int step_ = 0;  // messages done
    Hash h_{};
    SecretBytes ck_;
    CipherState cipher_;
    SecretBytes s_;  // static secret, then its public half
    Key s_public_{};
    SecretBytes e_;
    Key e_public_{};
    std::optional<Key> remote_static_;
    std::optional<Key> remote_ephemeral_;
};

}  // namespace korvale::network::noise
