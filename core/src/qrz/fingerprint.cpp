#include "qrz/fingerprint.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

#include "base/hash.hpp"
#include "base/text.hpp"
#include "json/write.hpp"

namespace korvale::qrz {

namespace {

using text::AsciiCase;

struct Item {
    std::string_view text;
    AsciiCase fold;
};

std::array<Item, 6> items_of(const model::Qso& qso) {
    return {{{qso.station_callsign, AsciiCase::upper},
             {qso.call, AsciiCase::upper},
             {qso.start_utc, AsciiCase::as_is},
             {qso.band, AsciiCase::lower},
             {qso.mode, AsciiCase::upper},
             {qso.submode, AsciiCase::upper}}};
}

std::string folded(const Item& item) {
    std::string out(item.text.size(), '\0');
    text::copy_ascii_case(item.text, item.fold, out.data());
    return out;
}

// Folding changes only letters, so a text needs an escape exactly when its
// folded form does.
char* put_quoted(char* p, const Item& item) noexcept {
    *p++ = '"';
    p = text::copy_ascii_case(item.text, item.fold, p);
    *p++ = '"';
    return p;
}

constexpr std::size_t kNumberRoom = 24;

}  // namespace

// The canonical text of the array is written straight away, in one buffer
// per thread: a check makes one fingerprint per paired contact, and a value
// tree for seven items, or a text grown item by item, would cost more than
// the hash. Only a text that needs an escape takes the writer's careful
// path.
std::string qrz_receipt_fingerprint(const model::Qso& qso) {
    const std::array<Item, 6> items = items_of(qso);
    bool plain = true;
    std::size_t room = 2 + kNumberRoom;
    for (const Item& item : items) {
        plain = plain && !json::detail::needs_escape(item.text);
        room += item.text.size() + 3;
    }
    thread_local std::string text;
    if (plain) {
        text.resize_and_overwrite(room, [&](char* base, std::size_t) {
            char* p = base;
            *p++ = '[';
            for (const Item& item : items) {
                p = put_quoted(p, item);
                *p++ = ',';
            }
            if (qso.frequency_hz)
                p = std::to_chars(p, p + kNumberRoom, *qso.frequency_hz).ptr;
            else
                p = std::copy_n("null", 4, p);
            *p++ = ']';
            return static_cast<std::size_t>(p - base);
        });
    } else {
        text = "[";
        for (const Item& item : items) {
            json::write_escaped(text, folded(item));
            text.push_back(',');
        }
        if (qso.frequency_hz)
            json::write_integer(text, *qso.frequency_hz);
        else
            text.append("null");
        text.push_back(']');
    }
    return sha256_hex(text);
}

}  // namespace korvale::qrz
