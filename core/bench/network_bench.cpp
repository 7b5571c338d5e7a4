// Moving bulk data through one session over loopback TCP (a sync round's
// deltas travel so), beside its floor: sealing and opening the same bytes on
// one core, plus copying them over a plain loopback connection.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <future>
#include <thread>

#include <sodium.h>

#include "network/noise_session.hpp"
#include "network/tcp.hpp"

namespace {

using namespace korvale;
using namespace korvale::network;
using namespace std::chrono_literals;

// A message is 1,048,576 bytes. The count rounds up: 100,000,000 bytes need 95.4 messages, so 96
// are sent and 100,663,296 bytes really move. The rates are worked out from that larger figure.
constexpr std::size_t kMessage = 1 << 20;
constexpr std::size_t kTotal = 100 * 1000 * 1000;
constexpr std::size_t kMessages = (kTotal + kMessage - 1) / kMessage;
constexpr std::string_view kDialSecret = "a8abababababababababababababababababababababababababababababab6b";
constexpr std::string_view kAnswerSecret = "b0cdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcdcd4d";

// Port 0 lets the system choose a free port, and the address is then built from the port it chose.
// Members are initialized in the order they are declared, so the listener must stay above the
// address.
struct Loopback {
    Socket listener = listen_tcp("127.0.0.1:0");
    std::string address = "127.0.0.1:" + std::to_string(local_port(listener));
    Socket accept() { return std::move(*accept_tcp(listener, 10s)); }
};

void BM_SessionOverLoopback(benchmark::State& state) {
    const std::string message(kMessage, 'm');
    for (auto _ : state) {
        state.PauseTiming();
        Loopback loop;
        // The handshake needs both ends at work at once, so dialling runs on its own thread while
        // this one accepts and answers. Done one after the other on a single thread, each end
        // would wait for the other. All of it happens while the timing is paused.
        auto dialled = std::async(std::launch::async, [&] {
            return dial_noise_session(dial_tcp_sync(loop.address), kDialSecret, std::nullopt, {});
        });
        NoiseSession answering =
            respond_noise_session(std::make_unique<TcpSession>(open_tcp_session(loop.accept(), 30s)), kAnswerSecret);
        NoiseSession dialling = dialled.get();
        state.ResumeTiming();
        // Writing and reading must overlap: socket buffers hold only a part of the data, so a
        // writer with no reader would block. Both ends extend their deadline before each message
        // rather than once for the whole transfer.
        std::thread writer([&] {
            for (std::size_t i = 0; i < kMessages; ++i) {
                extend_session_deadline(dialling);
                write_message_text(dialling, message);
            }
        });
        std::size_t received = 0;
        for (std::size_t i = 0; i < kMessages; ++i) {
            extend_session_deadline(answering);
            received += read_message_text(answering).size();
        }
        writer.join();
        benchmark::DoNotOptimize(received);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessages * kMessage));
}
// Real time is reported because the work is spread over two threads, and the default CPU time
// counts only the main one.
BENCHMARK(BM_SessionOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: every chunk sealed and opened on this core, then the same bytes
// through a plain loopback connection.
void BM_SessionFloor(benchmark::State& state) {
    // A return of 1 means the library was already set up, so only a negative value is a failure.
    if (sodium_init() < 0) state.SkipWithError("libsodium");
    const std::size_t bytes = kMessages * kMessage;
    // A sealed chunk is 16 bytes longer than its plain text, for the authentication tag.
    Bytes plain(kMessageChunk, 'm'), sealed(kMessageChunk + 16), opened(kMessageChunk);
    std::uint8_t key[32] = {1};
    std::uint8_t nonce[12] = {};
    Bytes block(kMessage, 'm');
    for (auto _ : state) {
        for (std::size_t done = 0; done < bytes; done += kMessageChunk) {
            const std::size_t n = std::min(kMessageChunk, bytes - done);
            unsigned long long len = 0;
            crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &len, plain.data(), n, nullptr, 0, nullptr, nonce,
                                                      key);
            unsigned long long out = 0;
            if (crypto_aead_chacha20poly1305_ietf_decrypt(opened.data(), &out, nullptr, sealed.data(), len, nullptr, 0,
                                                          nonce, key) != 0)
                state.SkipWithError("open failed");
            // Opening needs the nonce the chunk was sealed with, so it moves on only after both
            // calls.
            ++nonce[4];
        }
        state.PauseTiming();
        Loopback loop;
        // Connecting before accepting works on one thread because the listener's queue takes the
        // connection in.
        Socket client = connect_tcp(loop.address);
        Socket server = loop.accept();
        state.ResumeTiming();
        std::thread sender([&] {
            for (std::size_t i = 0; i < kMessages; ++i) {
                std::size_t at = 0;
                while (at < block.size()) {
                    // A send may take only a part of the block, so the loop goes on from where it
                    // stopped. MSG_NOSIGNAL turns a closed connection into an error return instead
                    // of a signal that would end the process.
                    const ssize_t n = ::send(client.fd(), block.data() + at, block.size() - at, MSG_NOSIGNAL);
                    if (n <= 0) return;
                    at += static_cast<std::size_t>(n);
                }
            }
        });
        Bytes in(kMessage);
        std::size_t received = 0;
        // The loop ends on the byte count, since the client socket stays open and no end of stream
        // comes. The count must equal what the sender sends.
        while (received < bytes) {
            const ssize_t n = ::recv(server.fd(), in.data(), in.size(), 0);
            if (n <= 0) break;
            received += static_cast<std::size_t>(n);
        }
        sender.join();
        benchmark::DoNotOptimize(received);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SessionFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
