/*
 * Converts changes to and from JSON by working on the variant inside Change, so the tagged layout
 * declared for ChangeValue governs every form. The readers build that variant first and then wrap
 * it in a Change by aggregate initialisation.
 */
#include "model/change_json.hpp"

namespace korvale::model {

Change read_change_json(std::string_view text) { return {json::from_text<ChangeValue>(text)}; }
Change read_change_bytes(ByteView bytes) { return {json::from_bytes<ChangeValue>(bytes)}; }
Change read_change_buffered(const json::Value& value) { return {json::from_buffered<ChangeValue>(value)}; }
void write_change_json(const Change& change, std::string& out) { json::write_compact(out, change.value); }
std::optional<std::size_t> change_compact_size(const Change& change, std::size_t budget) {
    return json::compact_size(change.value, budget);
}
json::Value change_to_value(const Change& change) { return json::to_value(change.value); }
std::string change_canonical(const Change& change) { return json::to_canonical(change.value); }

}  // namespace korvale::model
