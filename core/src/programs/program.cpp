/*
 * Builds the logbook's list of programs by joining three sources: signed packs in the packs table,
 * one setting per digest and station that switches a program on, off or away, and the device-only
 * list in meta. Loading first tries to move device-only programs into the other two, then joins
 * settings to packs by the digest of the pack body and adds what is left of the local list. The
 * remaining functions build and parse the setting keys, store packs, check a program against its
 * signature and look programs up in a loaded list.
 */
#include "programs/program.hpp"

#include <algorithm>
#include <map>

#include "base/error.hpp"
#include "programs/messages.hpp"
#include "rules/signatures.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::programs {

namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_station_char(char c) { return c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

std::string joined(std::string_view prefix, std::string_view digest, std::string_view station) {
    std::string out(prefix);
    out += digest;
    out += ':';
    out += station;
    return out;
}

// Moves the device-only programs that carry a good envelope into the
// collection. Any failure leaves the move for the next load.
void move_into_collection(store::Store& store) {
    try {
        auto local = store::load_meta<std::vector<Program>>(store.connection, kLocalProgramsKey);
        // With no device-only list the moved flag is not set either, so the next load looks again.
        if (!local) return;
        const auto settings = store::latest_settings_by_prefix(store.connection, kProgramSettingPrefix);
        std::vector<Program> stay;
        for (Program& p : *local) {
            bool moved = false;
            if (p.signed_) {
                bool good = true;
                try {
                    rules::verify_rule_pack(*p.signed_);
                } catch (const Error&) {
                    good = false;
                }
                if (good) {
                    store_rule_pack(store, *p.signed_);
                    const std::string key = program_setting_key(p.digest, p.station_callsign);
                    // A setting that exists already wins over the local switch, so a program that
                    // was switched off or removed through its setting is not brought back by the
                    // move.
                    if (!settings.contains(key)) store::write_setting(store, key, p.active ? "on" : "off");
                    moved = true;
                }
            }
            // Programs without an envelope, or with one that fails verification, stay in the
            // device-only list.
            if (!moved) stay.push_back(std::move(p));
        }
        if (stay.empty())
            store::delete_meta(store.connection, kLocalProgramsKey);
        else
            store::put_meta(store.connection, kLocalProgramsKey, stay);
        // Written last, so that an error in any step above leaves the flag unset. A repeated move
        // does no harm to what was done before: stored packs stay as they are and existing
        // settings are kept. Programs that had to stay do not hold the flag back.
        store::put_meta(store.connection, kProgramsMovedKey, true);
    } catch (const Error&) {
        // tried again on the next load
    }
}

}  // namespace

std::string program_setting_key(std::string_view digest, std::string_view station_callsign) {
    return joined(kProgramSettingPrefix, digest, station_callsign);
}

std::string award_result_key(std::string_view digest, std::string_view station_callsign) {
    return joined(kAwardResultPrefix, digest, station_callsign);
}

std::optional<std::pair<std::string, std::string>> parse_program_setting_key(std::string_view key) {
    if (key.size() < 8 || !key.starts_with(kProgramSettingPrefix)) return std::nullopt;
    const std::string_view rest = key.substr(kProgramSettingPrefix.size());
    // The first colon must stand right after 64 digest characters, which also guarantees that
    // substr(65) is in range. A key that ends with that colon gives an empty station, which is
    // valid.
    if (rest.find(':') != 64) return std::nullopt;
    const std::string_view digest = rest.substr(0, 64), station = rest.substr(65);
    if (!std::all_of(digest.begin(), digest.end(), is_lower_hex)) return std::nullopt;
    if (station.size() > 32 || !std::all_of(station.begin(), station.end(), is_station_char)) return std::nullopt;
    return std::pair{std::string(digest), std::string(station)};
}

void store_rule_pack(store::Store& store, const SignedRulePack& pack) {
    // Verification throws before anything is written. The row is named by the digest of the whole
    // signed envelope, not by the body digest that the settings use.
    rules::verify_rule_pack(pack);
    store::write_section_json(store.connection, store::Table::packs, rules::signed_pack_digest(pack),
                              rules::signed_pack_bytes(pack));
}

std::vector<Program> load_logbook_programs(store::Store& store) {
    if (!store::has_context(store.connection)) throw Error("device has not joined a collection");
    const auto moved = store::load_meta<bool>(store.connection, kProgramsMovedKey);
    if (moved != true) move_into_collection(store);

    std::map<std::string, SignedRulePack> by_body;
    for (const std::string& text : store::load_table_texts(store.connection, store::Table::packs)) {
        SignedRulePack pack;
        try {
            pack = json::from_text<SignedRulePack>(text);
        } catch (const Error&) {
            continue;  // broken rows are skipped
        }
        // Settings name a pack by the digest of its body, so the rows are indexed anew by that.
        // When two envelopes hold the same body, the one read last is kept.
        std::string digest = rules::json_value_digest(pack.body);
        by_body.insert_or_assign(std::move(digest), std::move(pack));
    }

    std::vector<Program> out;
    for (const auto& [key, value] : store::latest_settings_by_prefix(store.connection, kProgramSettingPrefix)) {
        if (value == "removed") continue;
        const auto parsed = parse_program_setting_key(key);
        if (!parsed) continue;
        const auto envelope = by_body.find(parsed->first);
        // A setting whose pack is not in the table is passed over and shows up once the pack is
        // there.
        if (envelope == by_body.end()) continue;
        out.push_back({parsed->first, envelope->second.body, parsed->second, envelope->second, value == "on"});
    }
    const auto local = store::load_meta<std::vector<Program>>(store.connection, kLocalProgramsKey);
    const std::size_t signed_count = out.size();
    if (local)
        for (const Program& p : *local) {
            const auto same = [&](const Program& q) {
                return q.digest == p.digest && q.station_callsign == p.station_callsign;
            };
            // The signed entry wins over a local one with the same digest and station, and of
            // equal local entries the first is kept.
            if (std::none_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(signed_count), same) &&
                std::none_of(out.begin() + static_cast<std::ptrdiff_t>(signed_count), out.end(), same))
                out.push_back(p);
        }
    std::stable_sort(out.begin(), out.end(), [](const Program& a, const Program& b) {
        if (a.rules.name != b.rules.name) return a.rules.name < b.rules.name;
        return a.station_callsign < b.station_callsign;
    });
    return out;
}

const SignedRulePack& signature_verdict(const Program& program) {
    if (!program.signed_) throw Error(no_signature_message());
    rules::verify_rule_pack(*program.signed_);
    // A valid signature covers the envelope's body alone. The rules and digest that the program
    // carries beside it must match that body too, or the program would run under rules its author
    // did not sign.
    if (!(program.rules == program.signed_->body) || program.digest != rules::json_value_digest(program.signed_->body))
        throw Error(definition_differs_message());
    return *program.signed_;
}

const Program* find_installed_program(const std::vector<Program>& programs, std::string_view digest,
                                      std::string_view station_callsign) {
    // The pointer leads into the caller's vector and holds only while that vector lives and is not
    // changed; the same goes for the reference from installed_program.
    for (const Program& p : programs)
        if (p.digest == digest && p.station_callsign == station_callsign) return &p;
    return nullptr;
}

const Program& installed_program(const std::vector<Program>& programs, std::string_view digest,
                                 std::string_view station_callsign) {
    const Program* p = find_installed_program(programs, digest, station_callsign);
    if (!p) throw Error(not_installed_message());
    return *p;
}

}  // namespace korvale::programs
