/*
 * Asks rigctld for frequency, mode, split state and capabilities, and sends it tuning commands. A
 * session starts with the capability dump and the VFO question; their answers then decide how
 * later commands are written and which split queries are made. Each exchange starts a command,
 * writes it and reads all the lines it expects, since a line left unread would be taken as the
 * answer to the next command. Single-shot operations run inside on_fresh_connection, which may
 * repeat them after an early drop. The last two functions translate between logbook and Hamlib
 * mode names without any connection.
 */
#include "hamlib_client/rig_client.hpp"

#include <algorithm>
#include <charconv>

#include "base/text.hpp"
#include "hamlib_client/messages.hpp"
#include "hamlib_client/rig_sends.hpp"

namespace korvale::hamlib_client {
namespace {

// Line limits on top of the byte budget. With 262,144 bytes per command, 5000 lines averaging over
// 52 bytes reach the budget first. Running out of lines ends the loop without an error, while
// running out of bytes throws.
constexpr std::size_t kCapsLines = 5000;
constexpr std::size_t kIdentifyLines = 2000;
constexpr std::size_t kExtendedLines = 64;

void write_rig(HamlibConnection& c, std::string_view bytes) {
    try {
        c.write_all(bytes);
    } catch (const Error& e) {
        throw hamlib_io_error_message(Daemon::rigctld, e);
    }
}

std::size_t read_rig_line(HamlibConnection& c, std::string& line) {
    // read_line appends, so without this the previous line would stay in front of the new one.
    line.clear();
    try {
        return read_hamlib_line(c.reader(), line);
    } catch (const Error& e) {
        throw hamlib_io_error_message(Daemon::rigctld, e);
    }
}

// Compares whole words, so "FREQ" is not found in "FREQUENCY".
bool has_word(std::string_view rest, std::string_view word) {
    const auto words = text::split_white_space(rest);
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::optional<std::string> first_value(const ExtendedReply& reply, std::string_view key) {
    for (const auto& [k, v] : reply)
        if (k == key) return v;
    return std::nullopt;
}

}  // namespace

// "14074000.000000" gives 14074000 and "+7100000" gives 7100000. The fraction is cut, not rounded,
// and its characters are not checked. Zero, a minus sign, an empty whole part and values beyond 64
// bits all give nothing.
std::optional<std::uint64_t> parse_rig_hz(std::string_view t) {
    if (const auto dot = t.find('.'); dot != std::string_view::npos) t = t.substr(0, dot);
    if (t.empty() || t == "+" || t == "-") return std::nullopt;
    if (t.front() == '+') t.remove_prefix(1);
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size() || v == 0) return std::nullopt;
    return v;
}

// In VFO mode the VFO name must stand between the command and its arguments: "F 14074000" becomes
// "F", kCurrentVfo, "14074000".
std::string rig_command(std::string_view command, bool vfo_mode, std::string_view arguments) {
    std::string out(command);
    if (vfo_mode) out.append(" ").append(kCurrentVfo);
    if (!arguments.empty()) out.append(" ").append(arguments);
    return out;
}

bool read_rigctld_vfo_mode(HamlibConnection& c) {
    start_hamlib_command(c);
    write_rig(c, "\\chk_vfo\n");
    std::string line;
    if (read_rig_line(c, line) == 0) throw daemon_closed(Daemon::rigctld);
    std::string_view t = text::trim(line);
    // Accepts a bare "1" as well as "CHKVFO 1" and "ChkVFO: 1". Any other answer, an RPRT code
    // included, counts as VFO mode off.
    for (const std::string_view label : {"CHKVFO ", "ChkVFO:"})
        if (t.starts_with(label)) t = text::trim(t.substr(label.size()));
    return t == "1";
}

RigReading read_rig_frequency_mode(HamlibConnection& c, bool vfo_mode) {
    start_hamlib_command(c);
    // Both commands go out in one write and share one deadline and budget. The answers come in
    // order: one line for the frequency, then two for the mode.
    write_rig(c, rig_command("f", vfo_mode) + "\n" + rig_command("m", vfo_mode) + "\n");
    const std::string freq = read_rigctld_line(c);
    const auto hz = parse_rig_hz(freq);
    if (!hz) throw Error(format(msg::kBadFrequency, freq));
    std::string mode = read_rigctld_line(c);
    // Read only to remove it; left in the buffer, it would become the answer to the next command.
    read_rigctld_line(c);  // passband
    return {std::move(mode), *hz};
}

namespace {

struct Dump {
    RigCapabilities caps;
    bool ended = false;  // the daemon closed the connection after it
};

// Collects capabilities until an RPRT line, the end of the stream or the line limit. Lines with
// other prefixes are skipped, and a capability not mentioned keeps its default.
Dump read_dump(HamlibConnection& c) {
    start_hamlib_command(c);
    write_rig(c, "\\dump_caps\n");
    Dump dump;
    RigCapabilities& caps = dump.caps;
    std::string line;
    for (std::size_t i = 0; i < kCapsLines; ++i) {
        if (read_rig_line(c, line) == 0) {
            // Nothing at all came: the connection was dropped before the
            // command ran, which a fresh connection opens again.
            if (!c.reader().answered()) throw daemon_closed(Daemon::rigctld);
            // Text followed by a closed stream is accepted as a full dump, but the connection is
            // then useless, so the caller has to open another.
            dump.ended = true;
            break;
        }
        const std::string_view t = text::trim(line);
        auto rest = [&](std::string_view prefix) { return t.substr(prefix.size()); };
        if (t.starts_with("Targetable features:")) {
            // Recorded apart from the FREQ flag, because read_rig_split treats a missing line
            // differently from a line without FREQ.
            caps.targetable_listed = true;
            caps.targetable_freq = has_word(rest("Targetable features:"), "FREQ");
        } else if (t.starts_with("Can get Split VFO:")) {
            caps.can_get_split_vfo = text::trim(rest("Can get Split VFO:")) == "Y";
        } else if (t.starts_with("Can get Split Freq:")) {
            caps.can_get_split_freq = text::trim(rest("Can get Split Freq:")) == "Y";
        } else if (t.starts_with("VFO list:")) {
            const auto r = rest("VFO list:");
            // VFOA and VFOB must both be listed, while either Main or Sub is enough for the other
            // flag.
            if (has_word(r, "VFOA") && has_word(r, "VFOB")) caps.has_vfo_a_b = true;
            if (has_word(r, "Main") || has_word(r, "Sub")) caps.has_main_sub = true;
        } else if (t.size() >= 4 && t.starts_with("RPRT")) {
            break;
        }
    }
    return dump;
}

}  // namespace

// The leading "+" asks for the extended form, where values come labelled and an RPRT line closes
// the reply. That line is what lets this loop know the reply has been read to its end.
ExtendedReply rigctld_extended_query(HamlibConnection& c, std::string_view command) {
    start_hamlib_command(c);
    write_rig(c, "+" + std::string(command) + "\n");
    ExtendedReply pairs;
    std::string line;
    for (std::size_t counted = 0; counted < kExtendedLines;) {
        if (read_rig_line(c, line) == 0) throw daemon_closed(Daemon::rigctld);
        const std::string_view t = text::trim(line);
        if (t.size() >= 4 && t.starts_with("RPRT")) {
            if (text::trim(t.substr(4)) == "0") return pairs;
            // A failure code discards the pairs gathered so far, so callers simply find their key
            // missing and treat the value as unknown.
            return {};
        }
        ++counted;
        // Splits at the first colon only: "Freq: 14074000" gives "Freq" and "14074000", and later
        // colons stay in the value. Lines without a colon are dropped but still count toward the
        // limit.
        if (const auto colon = t.find(':'); colon != std::string_view::npos)
            pairs.emplace_back(text::trim(t.substr(0, colon)), text::trim(t.substr(colon + 1)));
    }
    return pairs;
}

std::optional<std::uint64_t> rigctld_vfo_frequency(HamlibConnection& c, std::string_view vfo) {
    const auto reply = rigctld_extended_query(c, "\\get_vfo_info " + std::string(vfo));
    const auto freq = first_value(reply, "Freq");
    return freq ? parse_rig_hz(*freq) : std::nullopt;
}

// Narrows down step by step, and each early return leaves the remaining members at their defaults.
// A transmit frequency is looked for only once the radio has reported split as "1". f is the
// frequency already read, against which the candidates are compared.
SplitReading read_rig_split(HamlibConnection& c, const RigCapabilities& caps, std::uint64_t f, bool vfo_mode) {
    SplitReading out;
    if (!caps.can_get_split_vfo) return out;
    if (const auto split = first_value(rigctld_extended_query(c, rig_command("s", vfo_mode)), "Split"))
        out.split = *split == "1";
    if (out.split != true) return out;
    auto tx_frequency = [&] {
        // A transmit frequency equal to f is left out, as it adds nothing to the main reading.
        if (const auto tx = first_value(rigctld_extended_query(c, rig_command("i", vfo_mode)), "TX Frequency"))
            if (const auto hz = parse_rig_hz(*tx); hz && *hz != f) out.split_tx_hz = hz;
    };
    if (!caps.targetable_listed) {
        // A dump without the targetable line says nothing against asking:
        // the daemon itself answers for the split VFO.
        if (caps.can_get_split_freq) tx_frequency();
        return out;
    }
    if (!caps.targetable_freq) return out;
    if (caps.has_main_sub) {
        const auto sub = rigctld_vfo_frequency(c, "Sub");
        const auto main = rigctld_vfo_frequency(c, "Main");
        // Sub counts as the transmit side only while Main still matches f. With f and Main at
        // 14074000 and Sub at 14076000 the result is 14076000; if Main differs from f, nothing is
        // reported.
        if (sub && main && *main == f && *sub != f) out.split_tx_hz = sub;
    } else if (caps.can_get_split_freq && caps.has_vfo_a_b) {
        tx_frequency();
    }
    return out;
}

// Reports three outcomes: an empty Sent for "RPRT 0", an unconfirmed Sent after a timeout, and an
// error for the rest. After a timeout the reader is out of step, so this connection takes no
// further command.
Sent rigctld_set(HamlibConnection& c, std::string_view command) {
    start_hamlib_command(c);
    write_rig(c, std::string(command) + "\n");
    std::string line;
    std::size_t n;
    try {
        n = read_rig_line(c, line);
    } catch (const Error& e) {
        // The daemon has the command: a slow radio may carry it out after
        // the answer was given up on.
        if (e.carries(kTimedOut)) return {tr(msg::kTuneUnconfirmed)};
        throw;
    }
    if (n == 0) throw daemon_closed(Daemon::rigctld);
    const std::string_view t = text::trim(line);
    if (t != "RPRT 0") throw Error(format(msg::kNotAccepted, command, t));
    return {};
}

namespace {

std::string read_rig_name(HamlibConnection& c) {
    // No start_hamlib_command here: the deadline and budget set when the reader was built apply,
    // so this must be the first exchange on a new connection.
    c.write_all("\\dump_caps\n");
    std::string model, maker, line;
    for (std::size_t i = 0; i < kIdentifyLines; ++i) {
        line.clear();
        if (read_hamlib_line(c.reader(), line) == 0) {
            if (model.empty() || maker.empty()) throw daemon_closed(Daemon::rigctld);
            break;
        }
        // The offsets 11 and 9 below are the lengths of "Model name:" and "Mfg name:" and must
        // change with them.
        const std::string_view t = text::trim(line);
        if (t.starts_with("Model name:"))
            model = text::trim(t.substr(11));
        else if (t.starts_with("Mfg name:"))
            maker = text::trim(t.substr(9));
        else if (t.size() >= 4 && t.starts_with("RPRT")) {
            // A success report closes the dump; only a failure code is an error.
            if (t.starts_with("RPRT ") && text::trim(t.substr(5)) != "0") rprt_line_error(t);
            break;
        }
        // Stops with the rest of the dump unread, which is fine only because identify_rig drops
        // the connection afterwards.
        if (!model.empty() && !maker.empty()) break;
    }
    if (model.empty()) throw Error(tr(msg::kRadioUnnamed));
    // With no maker the joined text starts with a space, which trim removes.
    return std::string(text::trim(maker + " " + model));
}

}  // namespace

std::string identify_rig(std::string_view host, std::uint16_t port) {
    return on_fresh_connection(Daemon::rigctld, host, port, read_rig_name);
}

RigSession open_rig_session(std::string_view host, std::uint16_t port) {
    auto [first, dump] = on_fresh_connection(Daemon::rigctld, host, port, [](HamlibConnection& c) {
        Dump read = read_dump(c);
        // The connection is moved out so that it outlives the exchange and can carry the VFO
        // question next.
        return std::pair<HamlibConnection, Dump>{std::move(c), read};
    });
    if (!dump.ended) {
        const bool vfo_mode = read_rigctld_vfo_mode(first);
        return RigSession{std::move(first), dump.caps, vfo_mode};
    }
    return on_fresh_connection(Daemon::rigctld, host, port, [&](HamlibConnection& c) {
        // Asked before the move on the next line; inside the braces the move would come first and
        // leave c without its socket.
        const bool vfo_mode = read_rigctld_vfo_mode(c);
        return RigSession{std::move(c), dump.caps, vfo_mode};
    });
}

RigReading test_rig_read(std::string_view host, std::uint16_t port) {
    return on_fresh_connection(Daemon::rigctld, host, port, [](HamlibConnection& c) {
        // The VFO answer is needed first, because it decides how the "f" and "m" commands are
        // written.
        return read_rig_frequency_mode(c, read_rigctld_vfo_mode(c));
    });
}

Sent tune_rig(std::string_view host, std::uint16_t port, std::optional<std::uint64_t> hz,
              const std::optional<std::string>& mode, RigSends* sends) {
    // Zero is treated as no frequency given, so it is never sent to the radio.
    if (hz == 0u) hz.reset();
    // Taken before any traffic. Every path below hands the ticket back through end exactly once:
    // false when something threw, true otherwise.
    const std::uint64_t ticket = sends ? sends->begin(hz, mode) : 0;
    // Every unconfirmed command tells the same: the readings show the rest.
    bool unconfirmed = false;
    auto take = [&](const Sent& next) { unconfirmed = unconfirmed || !next.confirmed(); };
    try {
        bool vfo_mode = false;
        bool mode_left = false;
        on_fresh_connection(Daemon::rigctld, host, port, [&](HamlibConnection& c) {
            if (!hz && !mode) return;
            // This question also guards against repeats: once it is answered, on_fresh_connection
            // no longer retries, so a connection dropped after "F" does not send the frequency
            // twice.
            vfo_mode = read_rigctld_vfo_mode(c);
            // A refused frequency throws here, so the mode is not sent after it.
            if (hz) take(rigctld_set(c, rig_command("F", vfo_mode, std::to_string(*hz))));
            // The frequency's answer, still to come, would be read as the
            // mode's: the mode goes on a connection of its own.
            if (mode && !c.reader().in_step())
                mode_left = true;
            else if (mode)
                take(rigctld_set(c, rig_command("M", vfo_mode, *mode + " 0")));
        });
        if (mode_left)
            take(on_fresh_connection(Daemon::rigctld, host, port, [&](HamlibConnection& c) {
                // Reuses the VFO mode learned on the first connection. A retry here may send the
                // mode again, which only sets the same mode once more.
                return rigctld_set(c, rig_command("M", vfo_mode, *mode + " 0"));
            }));
    } catch (...) {
        if (sends) sends->end(ticket, false);
        throw;
    }
    // An unconfirmed send is taken as made: the radio's next readings tell.
    if (sends) sends->end(ticket, true);
    if (unconfirmed) return {tr(msg::kTuneUnconfirmed)};
    return {};
}

std::optional<std::string> hamlib_mode_for(std::string_view mode_in, std::string_view submode_in,
                                           std::optional<std::uint64_t> hz) {
    const std::string mode = text::ascii_upper(text::trim(mode_in));
    for (const char* same : {"CW", "AM", "FM", "RTTY", "USB", "LSB"})
        if (mode == same) return mode;
    if (mode == "SSB") {
        const std::string sub = text::ascii_upper(text::trim(submode_in));
        if (sub == "USB" || sub == "LSB") return sub;
        // Without a usable submode the frequency decides: 7100000 gives LSB, 14200000 and exactly
        // 10000000 give USB. 5250000 to 5449999 is an exception below the limit, so 5300000 gives
        // USB. No frequency also gives USB.
        const bool lower = hz && *hz < 10'000'000 && !(*hz >= 5'250'000 && *hz <= 5'449'999);
        return std::string(lower ? "LSB" : "USB");
    }
    // These all become PKTUSB whatever the frequency. Since several modes share it,
    // logbook_mode_for cannot turn it back and returns nothing for it.
    for (const char* data : {"FT8", "FT4", "JS8", "PSK", "JT9", "Q65", "MFSK", "JT65", "FST4", "DATA", "PSK31",
                             "OLIVIA", "MSK144", "DIGITALVOICE"})
        if (mode == data) return std::string("PKTUSB");
    return std::nullopt;
}

// Returns mode and submode: "usb" gives "SSB" and "USB", "CWR" gives "CW" and an empty submode. It
// accepts variants that hamlib_mode_for does not, so the two are not exact inverses.
std::optional<std::pair<std::string, std::string>> logbook_mode_for(std::string_view hamlib_mode) {
    const std::string m = text::ascii_upper(text::trim(hamlib_mode));
    if (m == "USB" || m == "LSB") return std::pair<std::string, std::string>{"SSB", m};
    struct Row {
        const char* hamlib;
        const char* mode;
    };
    static constexpr Row rows[] = {{"CW", "CW"}, {"CWR", "CW"}, {"AM", "AM"},  {"SAM", "AM"},    {"AMS", "AM"},
                                   {"FM", "FM"}, {"FMN", "FM"}, {"WFM", "FM"}, {"RTTY", "RTTY"}, {"RTTYR", "RTTY"}};
    for (const auto& r : rows)
        if (m == r.hamlib) return std::pair<std::string, std::string>{r.mode, ""};
    return std::nullopt;
}

}  // namespace korvale::hamlib_client
