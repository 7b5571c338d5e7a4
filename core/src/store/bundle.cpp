/*
 * Passes bundles straight to the JSON layer, appending compact text and reading either raw bytes
 * or a value already parsed.
 */
#include "store/bundle.hpp"

namespace korvale::store {

void write_bundle_json(const Bundle& bundle, std::string& out) { json::write_compact(out, bundle); }

Bundle read_bundle_slice(ByteView bytes) { return json::from_bytes<Bundle>(bytes); }

Bundle read_bundle(const json::Value& buffered) { return json::from_buffered<Bundle>(buffered); }

}  // namespace korvale::store
