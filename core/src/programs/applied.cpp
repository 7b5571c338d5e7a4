#include "programs/applied.hpp"

#include <algorithm>
#include <set>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "cty/callsign_country.hpp"

namespace korvale::programs {

namespace {

bool sends(const rules::Logging& logging, rules::ExchangePart part) {
    return std::find(logging.sent.begin(), logging.sent.end(), part) != logging.sent.end();
}

// Fills an own zone that is missing or blank; a filled one stays.
void default_zone(model::Qso& qso, const char* name, unsigned zone) {
    std::string& value = qso.fields[name];
    if (text::trim(value).empty()) value = std::to_string(zone);
}

bool holds(std::span<const rules::Field> dimensions, rules::Field f) {
    return std::find(dimensions.begin(), dimensions.end(), f) != dimensions.end();
}

}  // namespace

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
    if (*zone < 1 || *zone > (cq ? 40 : 90)) return;
    qso.fields[cq ? "CQZ" : "ITUZ"] = std::to_string(*zone);
}

WorkedKey contact_worked_key(const model::Qso& qso, std::string_view reference_program,
                             std::span<const rules::Field> dimensions) {
    using rules::Field;
    static constexpr Field kDefault[] = {Field::remote_call, Field::band, Field::mode, Field::remote_reference};
    if (dimensions.empty()) dimensions = kDefault;
    WorkedKey key;
    key.call = text::ascii_upper(text::trim(qso.call));
    if (holds(dimensions, Field::band)) key.band = text::ascii_upper(text::trim(qso.band));
    if (holds(dimensions, Field::mode)) {
        const std::string mode = text::ascii_upper(text::trim(qso.mode));
        const std::string submode = text::ascii_upper(text::trim(qso.submode));
        key.mode = mode == "SSB" || mode == "USB" || mode == "LSB" ? "SSB" : !submode.empty() ? submode : mode;
    }
    if (holds(dimensions, Field::remote_reference)) {
        std::set<std::string> codes;
        for (const model::Reference& r : qso.references)
            if (r.side == model::Side::remote && text::ascii_iequals(r.program, reference_program))
                codes.insert(text::ascii_upper(text::trim(r.code)));
        key.references.assign(codes.begin(), codes.end());
    }
    return key;
}

const rules::Requirements* activator_requirements(std::span<const Program> programs, std::string_view program) {
    for (const Program& p : programs)
        if (p.active && p.rules.role == rules::Role::activator && p.rules.requirements && p.rules.reference_program &&
            text::ascii_iequals(*p.rules.reference_program, program))
            return &*p.rules.requirements;
    return nullptr;
}

}  // namespace korvale::programs
