#include "programs/signing.hpp"

#include <mutex>

#include "base/error.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "crypto/keys.hpp"
#include "programs/authoring_messages.hpp"
#include "programs/program.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "rules/signatures.hpp"
#include "store/rows.hpp"

namespace korvale::programs {

namespace {

// Two first signings in one process must not both make a key: the one
// that lost would leave an entry nobody names.
std::mutex& author_key_mutex() {
    static std::mutex m;
    return m;
}

// The author's secret as hex text, made on first use.
SecretBytes author_secret(store::Store& store) {
    std::lock_guard lock(author_key_mutex());
    if (const auto record = load_author_key(store.connection)) {
        SecretBytes secret = store.identity_store->load(record->id);
        if (const auto bad = text::validate_utf8(secret.text())) {
            secret.clear();
            throw Error(text::utf8_error_text(*bad));
        }
        if (crypto::public_key_hex_from_secret(secret.text()) != record->public_)
            throw Error(tr(messages::kKeyMismatch));
        return secret;
    }
    SecretBytes secret = SecretBytes::from_text(crypto::generate_secret_hex());
    const AuthorKey record{new_uuid_v4(), crypto::public_key_hex_from_secret(secret.text())};
    store.identity_store->create(record.id, secret.view());
    try {
        store::put_meta(store.connection, kAuthorKeyKey, record);
    } catch (...) {
        // Nothing names the entry now; take it back while we still can.
        try {
            store.identity_store->remove(record.id);
        } catch (const Error&) {
        }
        throw;
    }
    return secret;
}

}  // namespace

void check_program_file_size(std::string_view text) {
    if (text.empty() || text.size() > kProgramFileLimit) throw Error(tr(messages::kFileSize));
}

std::string sign_program(store::Store& store, std::string_view text) {
    check_program_file_size(text);
    yaml::Value document;
    try {
        document = rules::parse_yaml_value(text);
    } catch (const Error& e) {
        throw Error(tr(messages::kYamlError) + ": " + e.message());
    }
    if (yaml::has_text_key(document, "signature")) throw Error(tr(messages::kAlreadySigned));
    rules::RulePack pack;
    try {
        pack = rules::parse_rule_pack_yaml(text);
    } catch (const Error& e) {
        throw Error(tr(messages::kTemplateError) + ": " + e.message());
    }
    rules::validate_rule_pack(pack);
    if (!pack.scoring) throw Error(tr(messages::kNeedsScoring));
    SecretBytes secret = author_secret(store);
    // signs under the format's tag and verifies the envelope, size included
    const rules::SignedRulePack envelope = rules::sign_rule_pack(std::move(pack), secret.text());
    secret.clear();
    return json::to_pretty(envelope);
}

std::optional<AuthorKey> load_author_key(store::Connection& connection) {
    return store::load_meta<AuthorKey>(connection, kAuthorKeyKey);
}

}  // namespace korvale::programs
