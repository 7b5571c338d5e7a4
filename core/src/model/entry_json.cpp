#include "model/entry_json.hpp"

namespace korvale::model {

Entry entry_from_value(const json::Value& value) { return json::from_buffered<Entry>(value); }
Entry read_entry_json(std::string_view text) { return json::from_text<Entry>(text); }
json::Value entry_to_value(const Entry& entry) { return json::to_value(entry); }
void write_entry_json(const Entry& entry, std::string& out) { json::write_compact(out, entry); }
std::string entry_canonical(const Entry& entry) { return json::to_canonical(entry); }

std::string log_entry_digest(const Entry& entry, const std::optional<Operating>& expected_operating) {
    return json::digest(json::Value::array(
        {json::to_tree(entry), expected_operating ? json::to_tree(*expected_operating) : json::Value()}));
}

}  // namespace korvale::model
