/*
 * Reads and writes confirmations through the record declared for them, from text, bytes or an
 * already parsed value. Nothing here calls check_confirmation, so a confirmation just read may
 * still name a channel the table lacks.
 */
#include "model/confirmation_json.hpp"

namespace korvale::model {

Confirmation read_confirmation(std::string_view text) { return json::from_text<Confirmation>(text); }
Confirmation read_confirmation_bytes(ByteView bytes) { return json::from_bytes<Confirmation>(bytes); }
Confirmation read_confirmation_value(const json::Value& value) { return json::from_buffered<Confirmation>(value); }
void write_confirmation_compact(const Confirmation& c, std::string& out) { json::write_compact(out, c); }
json::Value confirmation_to_value(const Confirmation& c) { return json::to_value(c); }
std::string write_confirmation_canonical(const Confirmation& c) { return json::to_canonical(c); }

}  // namespace korvale::model
