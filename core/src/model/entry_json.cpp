/*
 * Digests the entry together with its expected context, so the same entry under another context
 * gets a different digest.
 */
#include "model/entry_json.hpp"

namespace korvale::model {

std::string log_entry_digest(const Entry& entry, const std::optional<Operating>& expected_operating) {
    return json::digest(json::Value::array(
        {json::to_tree(entry), expected_operating ? json::to_tree(*expected_operating) : json::Value()}));
}

}  // namespace korvale::model
