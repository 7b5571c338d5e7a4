/*
 * Applies program rules to contacts in two ways: it fills zone fields from a contest's logging
 * rules, and it counts distinct contacts for each activated reference. For the count, the day's
 * views are read from the store, reduced to their current contacts and turned into worked keys,
 * and the size of each key set is the result. The matching activator program decides what a key
 * distinguishes and supplies the minimum score. Programs are searched in list order and the first
 * match wins.
 */
#include "programs/applied.hpp"

#include <algorithm>
#include <set>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "cty/callsign_country.hpp"
#include "model/bands.hpp"
#include "model/view.hpp"
#include "model/view_json.hpp"
#include "programs/rule_inputs.hpp"
#include "store/rows.hpp"

namespace korvale::programs {

namespace {

bool sends(const rules::Logging& logging, rules::ExchangePart part) {
    return std::find(logging.sent.begin(), logging.sent.end(), part) != logging.sent.end();
}

// Fills an own zone that is missing or blank; a filled one stays.
void default_zone(model::Qso& qso, const char* name, unsigned zone) {
    // Indexing creates an empty value for a missing field, so missing and blank zones take the
    // same path.
    std::string& value = qso.fields[name];
    if (text::trim(value).empty()) value = std::to_string(zone);
}

bool holds(std::span<const rules::Field> dimensions, rules::Field f) {
    return std::find(dimensions.begin(), dimensions.end(), f) != dimensions.end();
}

}  // namespace

// Returns a copy of the rules, so the result does not depend on the programs staying alive. Only
// the argument is trimmed; the program's own contest_id is compared as it stands.
std::optional<rules::Logging> find_program_ignore_case(std::span<const Program> programs, std::string_view contest_id) {
    const std::string_view wanted = text::trim(contest_id);
    for (const Program& p : programs)
        if (p.active && p.rules.logging && text::ascii_iequals(p.rules.logging->contest_id, wanted))
            return p.rules.logging;
    return std::nullopt;
}

std::optional<rules::Logging> find_logbook_program(store::Store& store, std::string_view contest_id) {
    return find_program_ignore_case(load_logbook_programs(store), contest_id);
}

void apply_program_exchange(const rules::Logging& logging, model::Qso& qso) {
    // A callsign that resolves to no entity skips only the own zones; the received exchange is
    // still handled below.
    if (const auto entity = cty::cty_entity_for_call(qso.station_callsign)) {
        if (sends(logging, rules::ExchangePart::cq_zone)) default_zone(qso, "MY_CQ_ZONE", entity->cq_zone);
        if (sends(logging, rules::ExchangePart::itu_zone)) default_zone(qso, "MY_ITU_ZONE", entity->itu_zone);
    }
    if (logging.received != rules::ExchangePart::cq_zone && logging.received != rules::ExchangePart::itu_zone) return;
    const auto received = qso.fields.find("SRX_STRING");
    if (received == qso.fields.end()) return;
    const auto zone = numbers::parse_unsigned<std::uint8_t>(text::trim(received->second));
    if (!zone) return;
    const bool cq = logging.received == rules::ExchangePart::cq_zone;
    // The upper limit depends on the zone kind: a received 41 is dropped as a CQ zone but kept as
    // an ITU zone.
    if (*zone < 1 || *zone > (cq ? 40 : 90)) return;
    // Unlike the own zones, this replaces a value already there. The parsed number is written, so
    // " 14 " is stored as "14".
    qso.fields[cq ? "CQZ" : "ITUZ"] = std::to_string(*zone);
}

WorkedKey contact_worked_key(const model::Qso& qso, std::string_view reference_program,
                             std::span<const rules::Field> dimensions) {
    using rules::Field;
    static constexpr Field kDefault[] = {Field::remote_call, Field::band, Field::mode, Field::remote_reference};
    if (dimensions.empty()) dimensions = kDefault;
    WorkedKey key;
    // The call is part of the key even when the dimensions do not list it. Dimensions left out
    // keep their fields empty, so contacts that differ only there share one key.
    key.call = text::ascii_upper(text::trim(qso.call));
    if (holds(dimensions, Field::band)) key.band = model::band_key(qso.band);
    if (holds(dimensions, Field::mode)) {
        const std::string mode = text::ascii_upper(text::trim(qso.mode));
        const std::string submode = text::ascii_upper(text::trim(qso.submode));
        // Sideband modes become "SSB" and their submode is ignored. Otherwise a submode wins over
        // its mode: MFSK with FT4 gives "FT4", and CW without a submode gives "CW".
        key.mode = mode == "SSB" || mode == "USB" || mode == "LSB" ? "SSB" : !submode.empty() ? submode : mode;
    }
    if (holds(dimensions, Field::remote_reference)) {
        // The set sorts the codes and drops duplicates, so the order of a contact's references
        // does not change its key. A contact with two references gives one key holding both.
        std::set<std::string> codes;
        for (const model::Reference& r : qso.references)
            if (r.side == model::Side::remote && text::ascii_iequals(r.program, reference_program))
                codes.insert(text::ascii_upper(text::trim(r.code)));
        key.references.assign(codes.begin(), codes.end());
    }
    return key;
}

// The result points into the given programs and is valid only while they live unchanged; null
// means that no program matched.
const rules::Requirements* activator_requirements(std::span<const Program> programs, std::string_view program) {
    for (const Program& p : programs)
        if (p.active && p.rules.role == rules::Role::activator && p.rules.requirements && p.rules.reference_program &&
            text::ascii_iequals(*p.rules.reference_program, program))
            return &*p.rules.requirements;
    return nullptr;
}

std::vector<ActivationProgress> activation_progress(std::span<const Program> programs,
                                                    std::span<const model::Reference> own,
                                                    std::span<const model::Qso* const> contacts) {
    std::vector<ActivationProgress> out;
    for (const model::Reference& mine : own) {
        const rules::Requirements* requirements = activator_requirements(programs, mine.program);
        // Without a matching program the span is empty, which makes contact_worked_key use its
        // default dimensions; the row then carries a count but no minimum.
        const std::span<const rules::Field> dimensions =
            requirements ? std::span<const rules::Field>(requirements->activation_unique_by)
                         : std::span<const rules::Field>();
        // Each own reference has its own set. By the default dimensions, the same call worked
        // twice on one band and mode with the same references counts once, and on two bands twice.
        std::set<WorkedKey> keys;
        for (const model::Qso* q : contacts)
            if (qso_has_local_reference(*q, mine.program, mine.code))
                keys.insert(contact_worked_key(*q, mine.program, dimensions));
        out.push_back({mine.program, mine.code, keys.size(),
                       requirements ? std::optional(requirements->minimum_score) : std::nullopt});
    }
    return out;
}

std::vector<ActivationProgress> activation_progress_today(store::Store& store,
                                                          std::span<const model::Reference> references,
                                                          std::string_view today) {
    std::vector<model::Reference> own;
    for (const model::Reference& r : references)
        if (r.side == model::Side::local) own.push_back(r);
    if (own.empty()) return {};
    std::vector<model::QsoView> views;
    {
        // The query narrows the rows by the start day of the first variant only. The statement is
        // destroyed at the end of this block, before the store is used again.
        store::Statement rows(store.connection,
                              "SELECT json FROM views WHERE state=0 AND "
                              "substr(json_extract(json,'$.variants[0].change.qso.start_utc'),1,10)=?1");
        store::bind_texts(rows, {today});
        while (rows.step()) views.push_back(json::from_text<model::QsoView>(rows.raw_text(0)));
    }
    // Views without a current contact are skipped, and the day is checked again on the contact
    // actually counted, which need not be the first variant. views must not grow from here on, as
    // contacts holds pointers to contacts of its elements.
    std::vector<const model::Qso*> contacts;
    for (const model::QsoView& view : views)
        if (const model::Qso* qso = model::current_qso(view);
            qso && std::string_view(qso->start_utc).starts_with(today))
            contacts.push_back(qso);
    const std::vector<Program> programs = load_logbook_programs(store);
    return activation_progress(programs, own, contacts);
}

}  // namespace korvale::programs
