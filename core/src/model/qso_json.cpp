/*
 * Converts contacts, references and sides to and from JSON by handing them to the json layer,
 * which follows the field descriptions in qso_json.hpp. A change to those descriptions therefore
 * reaches all the forms here at once, including what is signed.
 */
#include "model/qso_json.hpp"

namespace korvale::model {

// The readers return a plain value with no room for an error, so unreadable input surfaces as a
// thrown Error.
Qso read_qso_json(std::string_view text) { return json::from_text<Qso>(text); }
Qso read_qso_bytes(ByteView bytes) { return json::from_bytes<Qso>(bytes); }
Qso qso_from_value(const json::Value& value) { return json::from_buffered<Qso>(value); }
void write_qso_json(const Qso& qso, std::string& out) { json::write_compact(out, qso); }
std::optional<std::size_t> qso_compact_size(const Qso& qso, std::size_t budget) {
    return json::compact_size(qso, budget);
}
json::Value qso_to_value(const Qso& qso) { return json::to_value(qso); }
std::string qso_canonical(const Qso& qso) { return json::to_canonical(qso); }

Reference read_reference_json(std::string_view text) { return json::from_text<Reference>(text); }
Reference reference_from_value(const json::Value& value) { return json::from_buffered<Reference>(value); }
void write_reference_json(const Reference& reference, std::string& out) { json::write_compact(out, reference); }
json::Value reference_to_value(const Reference& reference) { return json::to_value(reference); }
std::string reference_canonical(const Reference& reference) { return json::to_canonical(reference); }

Side read_side_json(std::string_view text) { return json::from_text<Side>(text); }

}  // namespace korvale::model
