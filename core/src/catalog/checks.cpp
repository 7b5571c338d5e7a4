/*
 * Decides whether a catalog can be accepted, and derives its summary and the meta key its body is
 * kept under. parse_catalog is the way in for file text: the size, then the YAML reader, then
 * validate_catalog. The other functions work on values already read, and none of them keeps state
 * between calls.
 */
#include "catalog/checks.hpp"

#include <set>

#include "base/error.hpp"
#include "base/text.hpp"
#include "catalog/catalog_yaml.hpp"
#include "catalog/messages.hpp"
#include "store/meta_keys.hpp"

namespace korvale::catalog {

namespace {

// Not blank once trimmed, and short enough as written.
bool present_within(std::string_view s, std::size_t limit) { return !text::trim(s).empty() && s.size() <= limit; }

}  // namespace

void validate_catalog(const Catalog& catalog) {
    if (catalog.format != kCatalogFormat) throw Error(format(messages::kOnlyFormat, kCatalogFormat));
    if (!present_within(catalog.id, kMaxTextBytes)) throw Error(tr(messages::kNeedsId));
    if (!present_within(catalog.name, kMaxTextBytes)) throw Error(tr(messages::kNeedsName));
    if (!present_within(catalog.program, kMaxTextBytes) || text::to_upper(catalog.program) != catalog.program)
        throw Error(tr(messages::kProgramCapitals));
    if (catalog.source.size() > kMaxSourceBytes) throw Error(tr(messages::kSourceTooLong));
    if (catalog.entries.empty() || catalog.entries.size() > kMaxEntries)
        throw Error(format(messages::kEntryCount, kMaxEntries));
    // Codes are compared trimmed and upper-cased, so "ab-1" and " AB-1 " count as the same code
    // and the second one throws.
    std::set<std::string> keys;
    for (const Entry& entry : catalog.entries) {
        // The length limit applies to the trimmed code, while id, name and program are measured
        // with their white space.
        const std::string_view code = text::trim(entry.code);
        if (code.empty() || code.size() > kMaxTextBytes) throw Error(tr(messages::kEntryCode));
        if (entry.name.size() > kMaxEntryNameBytes || entry.group.size() > kMaxTextBytes)
            throw Error(tr(messages::kEntryNameOrGroup));
        if (!keys.insert(text::to_upper(code)).second) throw Error(format(messages::kCodeRepeats, code));
    }
}

Summary catalog_summary(const Catalog& catalog) {
    Summary s;
    s.digest = digest_catalog(catalog);
    s.id = catalog.id;
    s.name = catalog.name;
    s.program = catalog.program;
    s.version = catalog.version;
    s.source = catalog.source;
    s.entries = catalog.entries.size();
    const Entry* sample = nullptr;
    for (const Entry& entry : catalog.entries) {
        s.retired += entry.retired;
        if (entry.code.size() > s.longest) s.longest = entry.code.size();
        if (sample == nullptr && !entry.retired) sample = &entry;
    }
    // When every entry is retired, the first one serves as the sample.
    if (sample == nullptr && !catalog.entries.empty()) sample = &catalog.entries.front();
    if (sample != nullptr) s.sample = sample->code;
    return s;
}

// Upper-casing gives "pga" and "PGA" the same key, so both spellings reach one body.
std::string catalog_key(std::string_view program) {
    return store::meta_key::family(store::meta_key::local_reference_catalog_prefix, text::to_upper(program));
}

Catalog parse_catalog(std::string_view text) {
    if (text.empty() || text.size() > kMaxFileBytes) throw Error(tr(messages::kFileSize));
    Catalog catalog;
    try {
        catalog = parse_catalog_yaml(text);
    } catch (const Error& e) {
        throw Error(tr(messages::kInvalidFile), e);
    }
    // Stays outside the try block, so a failed check reaches the caller with its own message and
    // not under kInvalidFile.
    validate_catalog(catalog);
    return catalog;
}

}  // namespace korvale::catalog
