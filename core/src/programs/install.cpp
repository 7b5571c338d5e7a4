/*
 * Turns the text of a signed program file into a Program and records it in the store for one
 * station. parse_program_file runs the checks that need no store: size, envelope, signature,
 * scoring, definition size and callsign. install_program then looks for an installed program with
 * the same id and station, and adds the new one, hands back the installed one or replaces it. The
 * state lives in settings keyed by digest and station, whose values here are "on", "off" and
 * "removed".
 */
#include "programs/install.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/text.hpp"
#include "programs/authoring_messages.hpp"
#include "programs/signing.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "rules/signatures.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::programs {

namespace {

bool station_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

// The refusal of a text that is no signed envelope: which message depends on
// what the author meant the file to be.
[[noreturn]] void refuse_unsigned(std::string_view text, const Error& envelope_error) {
    // Declared outside the try because the key test below still needs it.
    yaml::Value document;
    try {
        document = rules::parse_yaml_value(text);
    } catch (const Error& e) {
        throw Error(tr(messages::kYamlError) + ": " + e.message());
    }
    // One of the two keys is enough to treat the text as meant to be signed, and the envelope's
    // own error is then the useful one.
    if (yaml::has_text_key(document, "signature") || yaml::has_text_key(document, "body"))
        throw Error(tr(messages::kSignedFileError) + ": " + envelope_error.message());
    // The parsed template is dropped; the call matters only for the error it may throw.
    try {
        rules::parse_rule_pack_yaml(text);
    } catch (const Error& e) {
        throw Error(tr(messages::kTemplateError) + ": " + e.message());
    }
    throw Error(tr(messages::kUnsignedTemplate));
}

const char* switch_value(bool active) { return active ? "on" : "off"; }

}  // namespace

std::string normalize_station_callsign(std::string_view text) {
    // Trimming comes before the length test, so outer blanks do not count: " q0abc/p " gives
    // "Q0ABC/P". An empty text passes, since all_of holds for an empty range.
    std::string station = text::ascii_upper(text::trim(text));
    if (station.size() > 32 || !std::all_of(station.begin(), station.end(), station_byte))
        throw Error(tr(messages::kStationCallsign));
    return station;
}

Program parse_program_file(std::string_view text, std::string_view station_callsign) {
    check_program_file_size(text);
    rules::SignedRulePack envelope;
    try {
        envelope = rules::parse_signed_rule_pack_yaml(text);
    } catch (const Error& e) {
        // Does not return, so past this point the envelope has been parsed.
        refuse_unsigned(text, e);
    }
    try {
        rules::verify_rule_pack(envelope);
    } catch (const Error& e) {
        throw Error(tr(messages::kInvalidSignature), e);
    }
    if (!envelope.body.scoring) throw Error(std::string(messages::kNoScoring));
    if (rules::signed_body_bytes(envelope.body).size() > kProgramFileLimit)
        throw Error(tr(messages::kDefinitionTooLarge));
    Program program;
    program.station_callsign = normalize_station_callsign(station_callsign);
    // Digest and rules are read from the envelope before it is moved below; the other order would
    // read a moved-from body.
    program.digest = rules::json_value_digest(envelope.body);
    program.rules = envelope.body;
    program.signed_ = std::move(envelope);
    program.active = false;
    return program;
}

Program install_program(store::Store& store, std::string_view text, std::string_view station_callsign) {
    if (!store::has_context(store.connection)) throw Error("device has not joined a collection");
    Program program = parse_program_file(text, station_callsign);
    const std::vector<Program> installed = load_logbook_programs(store);
    const auto slot = std::find_if(installed.begin(), installed.end(), [&](const Program& p) {
        return p.rules.id == program.rules.id && p.station_callsign == program.station_callsign;
    });
    if (slot == installed.end()) {
        // Only an addition is counted: with 256 programs installed, a new one is refused while a
        // higher version of a listed one still goes in.
        if (installed.size() >= kMaxPrograms) throw Error(tr(messages::kProgramLimit));
        store_rule_pack(store, *program.signed_);
        store::write_setting(store, program_setting_key(program.digest, program.station_callsign), "off");
        return program;
    }
    if (slot->signed_ && slot->signed_->signer != program.signed_->signer) throw Error(tr(messages::kSameAuthor));
    program.active = slot->active;
    // Must precede the version test, which would refuse the same definition for its equal version.
    if (program.digest == slot->digest) return *slot;
    if (program.rules.version <= slot->rules.version) throw Error(tr(messages::kRaiseVersion));
    // The report is copied to the key of the new digest; without a stored report nothing is
    // written here.
    if (const auto report = store::load_json_text_by_id(store.connection, store::Table::meta,
                                                        award_result_key(slot->digest, slot->station_callsign)))
        store::put_meta_json(store.connection, award_result_key(program.digest, program.station_callsign), *report);
    store_rule_pack(store, *program.signed_);
    store::write_setting(store, program_setting_key(program.digest, program.station_callsign),
                         switch_value(program.active));
    // The digests differ at this point, so this key is not the one just written.
    store::write_setting(store, program_setting_key(slot->digest, slot->station_callsign), "removed");
    return program;
}

}  // namespace korvale::programs
