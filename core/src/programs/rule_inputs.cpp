/*
 * Turns a contact into the values a rule pack works with: the strings each dimension yields, the
 * scoring keys built from them, and whether the contact is confirmed. Scoring keys come from
 * reading each unique_by dimension in turn and combining the values, so a dimension without a
 * value leaves the contact without keys. Confirmation weighs the contact's own fields together
 * with the labels recorded for it elsewhere. The WPX prefix is worked out from the callsign text
 * alone and serves as one of the dimensions.
 */
#include "programs/rule_inputs.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/contact_keys.hpp"
#include "rules/checks.hpp"

namespace korvale::programs {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Duplicates and the order of the references are kept; only the case of the codes is changed. A
// pack without a reference program yields nothing.
std::vector<std::string> reference_codes(const RulePack& pack, const model::Qso& qso, model::Side side) {
    std::vector<std::string> out;
    if (!pack.reference_program) return out;
    for (const model::Reference& r : qso.references)
        if (r.side == side && reference_program_matches(*pack.reference_program, r.program))
            out.push_back(text::to_upper(r.code));
    return out;
}

// Portable, mobile and similar indicators, which are no part of a prefix.
constexpr std::array<std::string_view, 10> kIndicators{"P", "M", "A", "E", "J", "MM", "AM", "LH", "QRP", "QRPP"};

}  // namespace

std::vector<std::string> qso_rule_inputs(const RulePack& pack, Field dimension, const model::Qso& qso) {
    std::vector<std::string> out;
    qso_rule_inputs_into(pack, dimension, qso, out);
    return out;
}

// Every path overwrites out, so a caller may pass the same vector again and again. An empty text
// still counts as a value: a contact with an empty mode yields one empty string, not an empty
// list, and so still gets a scoring key.
void qso_rule_inputs_into(const RulePack& pack, Field dimension, const model::Qso& qso, std::vector<std::string>& out) {
    // Resizing and assigning, rather than clearing and pushing, lets a reused vector keep the
    // string's storage.
    const auto one = [&](std::string_view value) {
        out.resize(1);
        out.front().assign(value);
    };
    const auto one_or_none = [&](std::optional<std::string> value) {
        out.clear();
        if (value) out.push_back(std::move(*value));
    };
    switch (dimension) {
        case Field::dxcc: return one_or_none(model::qso_dxcc(qso));
        case Field::remote_call: return one(qso.call);
        case Field::station_call: return one(qso.station_callsign);
        case Field::band: {
            std::string scratch;
            return one(model::band_key(qso.band, scratch));
        }
        case Field::mode: return one(qso.mode);
        // The first ten characters are the date part of a timestamp such as 2024-05-01T12:00:00Z;
        // a shorter text is taken as it is.
        case Field::utc_date: return one(std::string_view(qso.start_utc).substr(0, 10));
        case Field::local_reference: out = reference_codes(pack, qso, model::Side::local); return;
        case Field::remote_reference: out = reference_codes(pack, qso, model::Side::remote); return;
        case Field::gridsquare: out = model::qso_grid_squares(qso); return;
        case Field::field: {
            // Without pack.field the iterator is the end, so the dereference of pack.field below
            // is reached only when it is set.
            const auto it = pack.field ? qso.fields.find(pack.field->adif) : qso.fields.end();
            if (it == qso.fields.end()) return out.clear();
            return one_or_none(rules::normalize_reference_code(*pack.field, it->second));
        }
        case Field::wpx_prefix: return one_or_none(wpx_prefix(qso.call));
    }
    out.clear();
}

// pack.scoring must be set. On false, dims is only partly filled and may hold values of an earlier
// contact, so it must not be read.
bool unique_by_values(const RulePack& pack, const model::Qso& qso, std::vector<std::vector<std::string>>& dims) {
    const auto& unique_by = pack.scoring->unique_by;
    dims.resize(unique_by.size());
    for (std::size_t i = 0; i < unique_by.size(); ++i) {
        qso_rule_inputs_into(pack, unique_by[i], qso, dims[i]);
        if (dims[i].empty()) return false;
    }
    return true;
}

std::vector<ScoringKey> program_rule_inputs(const RulePack& pack, const model::Qso& qso, const Uuid& id) {
    if (!pack.scoring) return {};
    // With no unique_by the contact's own id is the key, so no two contacts share one.
    if (pack.scoring->unique_by.empty()) return {ScoringKey{id.to_string()}};
    std::vector<std::vector<std::string>> dims;
    if (!unique_by_values(pack, qso, dims)) return {};
    std::vector<ScoringKey> keys;
    std::vector<const std::string*> parts;
    // One key per combination: two remote references on one band, unique by reference and band,
    // give two keys. The parts arrive as pointers, so the strings are copied into the key.
    for_each_key_product(dims, parts, [&](std::span<const std::string* const> key) {
        ScoringKey& k = keys.emplace_back();
        k.reserve(key.size());
        for (const std::string* part : key) k.push_back(*part);
    });
    return keys;
}

Confirmations contact_confirmations(const RulePack& pack, const model::QsoView& view, const model::Qso& qso,
                                    const ConfirmationSources& sources) {
    const auto it = sources.find(view.id);
    // Null stands for no recorded source. It differs from an empty list, which still counts as a
    // confirmation by any channel.
    return contact_confirmations(pack, qso, it == sources.end() ? nullptr : &it->second);
}

Confirmations contact_confirmations(const RulePack& pack, const model::Qso& qso,
                                    const std::vector<std::string>* labels) {
    using model::Channel;
    static const std::vector<std::string> kNone;
    // Each field looked at once at most, and only when an answer still
    // depends on it.
    std::optional<bool> fields[3];
    const auto field = [&](Channel c) {
        // The channel's value is the index, so this may be called only for card, lotw and eqsl,
        // which must stay within 0 to 2.
        auto& known = fields[static_cast<std::size_t>(c)];
        if (!known) known = model::qsl_field_received(c, qso, kNone);
        return *known;
    };
    const auto any = [&] {
        return field(Channel::card) || field(Channel::lotw) || field(Channel::eqsl) || labels != nullptr;
    };
    Confirmations out;
    // A pack that names no credit channels credits any confirmation, so both answers are the same.
    if (pack.filter.credit.empty()) {
        out.credited = out.any = any();
        return out;
    }
    out.credited = std::any_of(pack.filter.credit.begin(), pack.filter.credit.end(), [&](Channel c) {
        switch (c) {
            case Channel::card:
            case Channel::lotw:
            case Channel::eqsl: return field(c);
            case Channel::qrz:
            case Channel::qsl_file: break;
        }
        // Only qrz and qsl_file get here; they depend on the recorded labels, which the remembered
        // field answers leave out.
        return model::qsl_field_received(c, qso, labels ? *labels : kNone);
    });
    // A credited channel is a field or a recorded source, either of which
    // is a confirmation by any channel.
    out.any = out.credited || any();
    return out;
}

bool contact_confirmed_for_rule(const RulePack& pack, const model::QsoView& view, const model::Qso& qso,
                                const ConfirmationSources& sources) {
    return contact_confirmations(pack, view, qso, sources).credited;
}

// Everything up to the last digit, provided at least one letter and nothing else follows it: K1ABC
// gives K1, while VP9 and PA give none.
std::optional<std::string> wpx_part_prefix(std::string_view piece) {
    const auto last = piece.find_last_of("0123456789");
    if (last == std::string_view::npos || last + 1 == piece.size()) return std::nullopt;
    if (!std::all_of(piece.begin() + static_cast<std::ptrdiff_t>(last) + 1, piece.end(), is_upper)) return std::nullopt;
    return std::string(piece.substr(0, last + 1));
}

// K1ABC/P gives K1, K1ABC/7 gives K7, K1ABC/VP9 gives VP9 and K1ABC/PA gives PA0. The pieces are
// views into call, which has to outlive them.
std::optional<std::string> wpx_prefix(std::string_view callsign) {
    const std::string call = text::ascii_upper(text::trim(callsign));
    if (call.empty()) return std::nullopt;
    if (!std::all_of(call.begin(), call.end(), [](char c) { return is_upper(c) || is_digit(c) || c == '/'; }))
        return std::nullopt;
    std::vector<std::string_view> pieces;
    std::string_view rest = call;
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        // Empty pieces, as from a doubled or trailing slash, are dropped along with the
        // indicators, so they don't count towards the limit of two.
        if (!piece.empty() && std::find(kIndicators.begin(), kIndicators.end(), piece) == kIndicators.end())
            pieces.push_back(piece);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    if (pieces.size() == 1) return wpx_part_prefix(pieces[0]);
    if (pieces.size() != 2) return std::nullopt;
    const auto first = wpx_part_prefix(pieces[0]);
    const auto second = wpx_part_prefix(pieces[1]);
    if (!first && !second) return std::nullopt;
    std::string_view base, designator;
    if (first && second) {
        // When both pieces read as full calls the shorter is the designator, and the second on a
        // tie: K1ABC/W2XYZ gives W2.
        const bool second_shorter_or_equal = pieces[1].size() <= pieces[0].size();
        designator = second_shorter_or_equal ? pieces[1] : pieces[0];
        base = second_shorter_or_equal ? pieces[0] : pieces[1];
    } else {
        base = first ? pieces[0] : pieces[1];
        designator = first ? pieces[1] : pieces[0];
    }
    // A designator with letters replaces the prefix outright: it is cut after its last digit, or
    // gets a 0 when it has none.
    if (!std::all_of(designator.begin(), designator.end(), is_digit)) {
        const auto last = designator.find_last_of("0123456789");
        if (last != std::string_view::npos) return std::string(designator.substr(0, last + 1));
        return std::string(designator) + "0";
    }
    // An all-digit designator replaces the whole run of digits ending the base's prefix: DL50ABC/7
    // goes from DL50 to DL to DL7.
    auto prefix = wpx_part_prefix(base);
    if (!prefix) return std::nullopt;
    while (!prefix->empty() && is_digit(prefix->back())) prefix->pop_back();
    return *prefix + std::string(designator);
}

bool is_reference_program(std::string_view name) noexcept { return model::is_reference_program(name); }

// The match is one-way: a WWFF pack takes references of every recognised program, but a pack of
// another program takes no WWFF references.
bool reference_program_matches(std::string_view pack_program, std::string_view reference_program) noexcept {
    if (text::ascii_iequals(pack_program, reference_program)) return true;
    return text::ascii_iequals(pack_program, "WWFF") && is_reference_program(reference_program);
}

// Compares the program name itself, ignoring case, without the wider WWFF match above.
bool qso_has_local_reference(const model::Qso& qso, std::string_view program, std::string_view code) {
    return std::any_of(qso.references.begin(), qso.references.end(), [&](const model::Reference& r) {
        return r.side == model::Side::local && text::ascii_iequals(r.program, program) &&
               text::ascii_iequals(r.code, code);
    });
}

}  // namespace korvale::programs
