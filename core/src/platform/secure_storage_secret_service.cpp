// The Secret Service (gnome-keyring, KWallet and others) over the session
// bus, through libsecret.
#include <libsecret/secret.h>

#include <string>

#include "platform/secure_storage.hpp"

namespace korvale::platform {

namespace {

// The one schema instance is built on the first call and lives until the program ends, so the
// pointer handed to libsecret stays valid. Its attribute names must match the keys that Attributes
// inserts, and the null name ends the list.
const SecretSchema* schema() {
    // kSecureStorageService names a literal, so its text ends in a NUL.
    static const SecretSchema s = {kSecureStorageService.data(),
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// The attribute table that read, write and erase all look entries up by. It borrows the entry's
// strings without copying or freeing them, so the entry must outlive it unchanged. Copying is
// deleted because two destructors would then release the same table reference.
struct Attributes {
    GHashTable* table;
    explicit Attributes(const CredentialEntry& entry) : table(g_hash_table_new(g_str_hash, g_str_equal)) {
        g_hash_table_insert(table, const_cast<char*>("target"), const_cast<char*>(entry.target.c_str()));
        g_hash_table_insert(table, const_cast<char*>("user"), const_cast<char*>(entry.user.c_str()));
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;
};

// Takes ownership of the error: the text is copied out before the error is freed, so the caller
// must not touch it afterwards. A null error or message gives "unknown failure".
std::string take_message(GError* error) {
    std::string text = error && error->message ? error->message : "unknown failure";
    if (error) g_error_free(error);
    return text;
}

class SecretServiceBackend final : public CredentialBackend {
public:
    Read read(const CredentialEntry& entry) override {
        Read result;
        Attributes attributes(entry);
        GError* error = nullptr;
        // Asking for locked items too tells "locked" apart from "missing".
        GList* items = secret_service_search_sync(
            nullptr, schema(), attributes.table,
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
            nullptr, &error);
        if (error) {
            result.outcome = Outcome::unavailable;
            result.detail = take_message(error);
            return result;
        }
        // No error and no items leaves the default outcome, which is missing.
        if (!items) return result;
        auto* item = static_cast<SecretItem*>(items->data);
        // The search has already asked for an unlock, so an item may still be locked here if that
        // was not granted. A null value then covers both a locked item and one without a loaded
        // secret, and neither is reported as missing.
        SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (!value) {
            result.outcome = Outcome::unavailable;
            result.detail = "the entry is locked";
        } else {
            // The length comes from libsecret, so a zero byte inside the secret does not cut it
            // short. data points into value and must be used before the unref.
            gsize length = 0;
            const gchar* data = secret_value_get(value, &length);
            result.outcome = Outcome::done;
            result.bytes = SecretBytes(ByteView(reinterpret_cast<const std::uint8_t*>(data), length));
            secret_value_unref(value);  // libsecret wipes its own copy
        }
        g_list_free_full(items, g_object_unref);
        return result;
    }

    // libsecret updates an item whose attributes already match, so this call does not itself
    // refuse an existing entry.
    std::optional<std::string> write(const CredentialEntry& entry, ByteView secret) override {
        Attributes attributes(entry);
        SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                              static_cast<gssize>(secret.size()), "application/octet-stream");
        std::string label = entry.comment + ": " + entry.target;
        GError* error = nullptr;
        gboolean stored = secret_password_storev_binary_sync(schema(), attributes.table, SECRET_COLLECTION_DEFAULT,
                                                             label.c_str(), value, nullptr, &error);
        secret_value_unref(value);
        if (error) return take_message(error);
        // A false result without an error still has to give a reason, because an empty optional
        // means success.
        if (!stored) return std::string("the secret service refused the entry");
        return std::nullopt;
    }

    // Only an error counts as unavailable and fills detail. A false result without one means that
    // nothing was removed, and is reported as missing.
    Outcome erase(const CredentialEntry& entry, std::string& detail) override {
        Attributes attributes(entry);
        GError* error = nullptr;
        gboolean removed = secret_password_clearv_sync(schema(), attributes.table, nullptr, &error);
        if (error) {
            detail = take_message(error);
            return Outcome::unavailable;
        }
        return removed ? Outcome::done : Outcome::missing;
    }
};

}  // namespace

std::shared_ptr<CredentialBackend> secret_service_backend() { return std::make_shared<SecretServiceBackend>(); }

}  // namespace korvale::platform
