#include "hamlib_client/rotor_client.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "hamlib_client/messages.hpp"

namespace korvale::hamlib_client {
namespace {

constexpr std::size_t kReplyLines = 2000;

void write_rotor(HamlibConnection& c, std::string_view bytes) {
    try {
        c.write_all(bytes);
    } catch (const Error& e) {
        throw hamlib_io_error_message(Daemon::rotctld, e);
    }
}

bool is_rprt(std::string_view t) { return t.size() > 4 && t.starts_with("RPRT "); }

// The first line that begins with the key, read as a finite number.
std::optional<double> find_prefixed_number(const std::vector<std::string>& lines, std::string_view key) {
    for (const auto& l : lines)
        if (std::string_view(l).starts_with(key)) {
            const auto v = numbers::parse_double(text::trim(std::string_view(l).substr(key.size())));
            if (v && std::isfinite(*v)) return v;
            return std::nullopt;
        }
    return std::nullopt;
}

std::string rest_after(const std::vector<std::string>& lines, std::string_view key) {
    for (const auto& l : lines)
        if (std::string_view(l).starts_with(key))
            return std::string(text::trim(std::string_view(l).substr(key.size())));
    return {};
}

}  // namespace

double reduce_bearing(double a) {
    const double r = std::fmod(a, 360.0);
    if (r < 0) return r + 360.0;
    // fmod keeps the sign of a whole number of turns backwards: -0 is north.
    return r == 0 ? 0.0 : r;
}

namespace {

// Hamlib's codes for a request it will not carry out (invalid parameter,
// rejected, bad argument, out of domain), as against a controller it cannot
// reach.
bool refuses(std::string_view code) { return code == "-1" || code == "-9" || code == "-15" || code == "-17"; }

// One line; a failure report is an error. For a turn (the azimuth sent
// given), a refusal code says rotctld would not make it.
std::string read_checked_line(HamlibConnection& c, std::optional<std::string_view> turn_to) {
    std::string line;
    std::size_t n;
    try {
        n = read_hamlib_line(c.reader(), line);
    } catch (const Error& e) {
        throw hamlib_io_error_message(Daemon::rotctld, e);
    }
    if (n == 0) throw daemon_closed(Daemon::rotctld);
    const std::string_view t = text::trim(line);
    if (is_rprt(t)) {
        const std::string_view code = text::trim(t.substr(5));
        if (code == "-21") throw Error(tr(msg::kOutsideLimits));
        if (turn_to && refuses(code)) throw Error(format(msg::kRotorRefusedTurn, *turn_to, t.substr(5)));
        if (code != "0") throw Error(format(msg::kRotorUnreachable, t.substr(5)));
    }
    return std::string(t);
}

}  // namespace

std::string check_rotctld_rprt(HamlibConnection& c) { return read_checked_line(c, std::nullopt); }

std::vector<std::string> read_rotctld_reply(HamlibConnection& c, std::string_view command) {
    start_hamlib_command(c);
    c.write_all(command);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kReplyLines; ++i) {
        std::string line = check_rotctld_rprt(c);
        if (is_rprt(line)) return lines;
        lines.push_back(std::move(line));
    }
    throw Error("rotctld response too long");
}

namespace {

RotorIdentity read_rotor_identity(HamlibConnection& c) {
    const auto caps = read_rotctld_reply(c, "+\\dump_caps\n");
    const std::string model = rest_after(caps, "Model name:");
    const std::string maker = rest_after(caps, "Mfg name:");
    if (model.empty()) throw Error(tr(msg::kRotorUnnamed));
    const auto state = read_rotctld_reply(c, "+\\dump_state\n");
    auto min = find_prefixed_number(state, "Minimum Azimuth:");
    if (!min) min = find_prefixed_number(state, "min_az=");
    auto max = find_prefixed_number(state, "Maximum Azimuth:");
    if (!max) max = find_prefixed_number(state, "max_az=");
    RotorIdentity out;
    out.name = std::string(text::trim(maker + " " + model));
    if (min && max && *min < *max) out.limits = std::pair{*min, *max};
    return out;
}

}  // namespace

RotorIdentity read_rotor_limits(std::string_view host, std::uint16_t port) {
    return on_fresh_connection(Daemon::rotctld, host, port, read_rotor_identity);
}

RotorIdentity read_known_rotor_limits(std::string_view host, std::uint16_t port) {
    try {
        RotorIdentity identity = read_rotor_limits(host, port);
        if (!identity.limits) throw Error(tr(msg::kRotorNoRange));
        return identity;
    } catch (const Error& e) {
        throw Error(format(msg::kRotorRangeUnknown, e.full_text()));
    }
}

RotorPosition read_rotor_position(HamlibConnection& c) {
    start_hamlib_command(c);
    write_rotor(c, "p\n");
    auto number = [&] {
        const std::string line = check_rotctld_rprt(c);
        const auto v = numbers::parse_double(line);
        if (!v || !std::isfinite(*v)) throw Error("rotctld position: " + line);
        return *v;
    };
    RotorPosition p;
    p.azimuth = number();
    p.elevation = number();
    return p;
}

std::optional<double> rotor_command_azimuth(double bearing, std::optional<std::pair<double, double>> limits) {
    const double a = (bearing > 0 && bearing <= 360) ? bearing : reduce_bearing(bearing);
    if (!limits) return a;
    const auto [min, max] = *limits;
    if (a >= min && a <= max) return a;
    if (a - 360 >= min && a - 360 <= max) return a - 360;
    if (a + 360 >= min && a + 360 <= max) return a + 360;
    return std::nullopt;
}

Sent turn_rotor(const model::rotor::Preferences& preferences, double bearing, Guarded<rotor::Status>& status) {
    if (!std::isfinite(bearing)) throw Error(tr(msg::kNoBearing));
    std::optional<std::pair<double, double>> limits;
    double elevation = 0;
    try {
        status.with([&](rotor::Status& s) {
            if (s.min_az && s.max_az) limits = std::pair{*s.min_az, *s.max_az};
            elevation = s.elevation;
        });
    } catch (const Error&) {
    }
    if (!limits) limits = read_known_rotor_limits(preferences.host, preferences.port).limits;
    const std::optional<double> sent = rotor_command_azimuth(bearing, limits);
    if (!sent) throw Error(tr(msg::kOutsideLimits));
    const double azimuth = *sent;
    const std::string shown = fmt::format("{:.1f}", azimuth);
    const double target = std::round(reduce_bearing(bearing));
    const auto record_turn = [&](bool answered) {
        try {
            status.with([&](rotor::Status& s) {
                s.target = target;
                s.commanded_azimuth = azimuth;
                s.unanswered_turn.reset();
                if (!answered) s.unanswered_turn = rotor::UnansweredTurn{target, azimuth};
            });
        } catch (const Error&) {
        }
    };
    const bool answered =
        on_fresh_connection(Daemon::rotctld, preferences.host, preferences.port, [&](HamlibConnection& c) {
            // A stopped rotctld still takes connections and keeps what is
            // written to them: once it runs again it turns the rotator, however
            // long after the turn was reported failed, whether or not the
            // connection is still open. The turn goes out only once the daemon
            // has answered on this connection, so one that does not answer
            // never holds it.
            read_rotor_position(c);
            start_hamlib_command(c);
            write_rotor(c, fmt::format("P {} {:.1f}\n", shown, elevation));
            std::string line;
            try {
                line = read_checked_line(c, shown);
            } catch (const Error& e) {
                // The daemon has the turn and cannot be made to drop it: the
                // rotator may be turning, so the turn is told as sent and the
                // status shows where to, until the worker sees it arrive or
                // stand still, also when the worker loses its own connection
                // meanwhile.
                if (e.carries(kTimedOut)) return false;
                throw;
            }
            if (line != "RPRT 0") throw Error("unexpected rotctld reply: " + line);
            return true;
        });
    record_turn(answered);
    if (answered) return {};
    return {format(msg::kTurnUnconfirmed, fmt::format("{:.0f}", target))};
}

void stop_rotor(const model::rotor::Preferences& preferences, Guarded<rotor::Status>& status) {
    on_fresh_connection(Daemon::rotctld, preferences.host, preferences.port, [](HamlibConnection& c) {
        write_rotor(c, "S\n");
        check_rotctld_rprt(c);
    });
    try {
        status.with([](rotor::Status& s) {
            s.target.reset();
            s.commanded_azimuth.reset();
            s.unanswered_turn.reset();
        });
    } catch (const Error&) {
    }
}

Sent park_rotor(const model::rotor::Preferences& preferences, Guarded<rotor::Status>& status) {
    if (auto valid = model::rotor::validate_rotor_preferences(preferences); !valid) throw valid.error();
    if (!preferences.park_azimuth) throw Error(tr(msg::kNoParking));
    return turn_rotor(preferences, static_cast<double>(*preferences.park_azimuth), status);
}

bool set_rotor_connection_state(Guarded<rotor::Status>& status, std::optional<std::string> error, bool connected) {
    try {
        return status.with([&](rotor::Status& s) {
            const bool changed = s.connected != connected || s.error != error;
            s.connected = connected;
            s.error = std::move(error);
            if (!connected) {
                s.target.reset();
                s.commanded_azimuth.reset();
            }
            return changed;
        });
    } catch (const Error&) {
        return false;
    }
}

}  // namespace korvale::hamlib_client
