// libFuzzer entry for the WSJT-X datagram reader and the ADIF reading of a
// logged contact's text: any bytes give a message or one korvale::Error;
// every text read is UTF-8, and a message written out again reads back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "wsjtx/datagram.hpp"

using namespace korvale;

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

namespace {

void put_u32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put_text(Bytes& out, const std::string& s) {
    put_u32(out, static_cast<std::uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

void require(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wsjtx::WsjtxMessage message;
    try {
        message = wsjtx::parse_wsjtx_datagram(ByteView(data, size));
    } catch (const Error&) {
        return 0;
    }
    require(size >= 16);
    Bytes again;
    put_u32(again, wsjtx::kMagic);
    put_u32(again, 2);
    if (const auto* beat = std::get_if<wsjtx::Heartbeat>(&message)) {
        require(text::is_valid_utf8(beat->id) && text::is_valid_utf8(beat->version));
        put_u32(again, wsjtx::kHeartbeatType);
        put_text(again, beat->id);
        put_u32(again, 3);
        put_text(again, beat->version);
    } else if (auto* logged = std::get_if<wsjtx::LoggedAdif>(&message)) {
        require(text::is_valid_utf8(logged->id) && text::is_valid_utf8(logged->adif));
        // Written out again it is UTF-8, whatever it came as.
        logged->latin1 = false;
        put_u32(again, wsjtx::kLoggedAdifType);
        put_text(again, logged->id);
        put_text(again, logged->adif);
        try {
            const adif::AdifRead read = adif::parse_adif_text(logged->adif, "SP5ABC");
            for (const auto& q : read.contacts) require(text::is_valid_utf8(q.call));
        } catch (const Error&) {
        }
    } else if (const auto* closed = std::get_if<wsjtx::Closed>(&message)) {
        require(text::is_valid_utf8(closed->id));
        put_u32(again, wsjtx::kCloseType);
        put_text(again, closed->id);
    } else {
        return 0;
    }
    require(wsjtx::parse_wsjtx_datagram(again) == message);
    return 0;
}
