/*
 * Decides whether this device may write to the log, by holding its private keys, the stored
 * identity, the stored grant and the collection's context against one another. Each check throws
 * an Error on the first mismatch, so a normal return means that it passed. check_writer runs the
 * chain and hands back the keys with the context; WriteAuthorization keeps that result and reuses
 * it while the stored records it came from read the same.
 */
#include "store/authorize.hpp"

#include "base/error.hpp"
#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "platform/secure_storage.hpp"
#include "store/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::store {

// Derives the public key from each private key and compares it with the stored one, so the
// returned device and secrets belong together. The context is needed only when an authority key is
// present; a device without one gets through here before it has joined a collection.
DeviceSecrets check_secure_storage(Store& store) {
    crypto::PublicIdentity identity = load_identity(store.connection);
    crypto::IdentitySecrets secrets = [&] {
        try {
            return crypto::load_identity_secrets(*store.identity_store, identity.secret_id);
        } catch (const Error& e) {
            // The store names its keys but this computer's secure storage
            // has none: the checking of the keychain that the bare text
            // suggests cannot help, so the operator is told what happened
            // and what gets the log back.
            if (!e.carries(platform::kEntryMissing)) throw;
            throw Error(keys_not_on_this_computer_message(), e, kKeysNotOnThisComputer);
        }
    }();
    SecretBytes transport;
    try {
        transport = crypto::decode_secret_hex(secrets.transport_secret.text());
        // Caught just below, so a wrong length and undecodable hex end in the same message. An
        // X25519 secret is 32 bytes long.
        if (transport.size() != 32) throw Error("Invalid string length");
    } catch (const Error&) {
        throw Error("invalid transport key in secure storage");
    }
    if (crypto::public_key_hex_from_secret(secrets.signing_secret.text()) != identity.device.signing_key)
        throw Error("secure storage signing key does not match profile");
    if (crypto::x25519_public_key_hex(transport) != identity.device.transport_key)
        throw Error("secure storage transport key does not match profile");
    // Presence must agree both ways: a key the identity does not record fails just as a recorded
    // one that is absent.
    if (secrets.authority_secret.has_value() != identity.has_authority)
        throw Error("secure storage authority does not match profile");
    if (secrets.authority_secret) {
        const std::string authority = crypto::public_key_hex_from_secret(secrets.authority_secret->text());
        if (authority != require_context(store).authority)
            throw Error("secure storage authority key does not match collection");
    }
    return {identity.device, std::move(secrets)};
}

Context require_context(Store& store) {
    try {
        return load_context(store.connection);
    } catch (...) {
        // Whatever went wrong while loading the context, of any exception type, is reported under
        // this one text with the current error passed along.
        throw Error("device has not joined a collection", current_error());
    }
}

// Only looks the grant up by the identity's device id; its validity is left to check_device_grant.
SignedGrant own_device_grant(Store& store) {
    const auto identity = load_identity(store.connection);
    auto grant = load_json_by_id(store.connection, Table::grants, identity.device.id.to_string(),
                                 [](std::string_view t) { return json::from_text<SignedGrant>(t); });
    if (!grant) throw Error("no device grant");
    return std::move(*grant);
}

void check_device_grant(Store& store, const SignedGrant& grant, std::string_view transport_key) {
    const Context context = require_context(store);
    check_record_device(grant, context);
    if (grant.body.device.transport_key != transport_key) throw Error("transport key does not match device grant");
    // The mere presence of a revocation row for the device is enough; its text is not read.
    if (load_json_text_by_id(store.connection, Table::revocations, grant.body.device.id.to_string()))
        throw Error("device revoked");
}

void check_record_device(const SignedGrant& grant, const Context& context) {
    // The signature comes first, so the collection and device fields are judged only once the
    // authority is known to have signed them.
    crypto::verify_envelope(grant, context.authority, crypto::tag::grant);
    if (grant.body.collection != context.collection) throw Error("wrong collection");
    check_device(grant.body.device);
}

void check_device(const crypto::Device& device) {
    if (device.id.is_nil() || device.name.empty() || device.name.size() > 64) throw Error("invalid device");
    // The parsed keys are not kept; the calls serve to reject text that is no public key.
    crypto::parse_public_key(device.signing_key);
    crypto::parse_public_key(device.transport_key);
}

// Settles only that the signer is the key in the device's stored grant; the grant's signature and
// any revocation are not looked at here.
std::string granted_signing_key(Connection& connection, const Uuid& device, std::string_view signer,
                                std::string_view unknown, std::string_view foreign) {
    auto grant = load_json_by_id(connection, Table::grants, device.to_string(),
                                 [](std::string_view t) { return json::from_text<SignedGrant>(t); });
    if (!grant) throw Error(std::string(unknown));
    if (signer != grant->body.device.signing_key) throw Error(std::string(foreign));
    return std::move(grant->body.device.signing_key);
}

void verify_envelope_revocation(const SignedRevocation& revocation, std::string_view authority) {
    crypto::verify_envelope(revocation, authority, crypto::tag::revocation);
}

WriterChecks check_writer(Store& store) {
    DeviceSecrets device = check_secure_storage(store);
    const SignedGrant grant = own_device_grant(store);
    // The transport key passed on has just been matched with secure storage, so storage, identity
    // and grant must all agree on it.
    check_device_grant(store, grant, device.device.transport_key);
    return {std::move(device), require_context(store)};
}

// Keeps the raw record texts, with an absent record as nullopt, so a record that appears or
// vanishes counts as a change too.
WriteAuthorization::Stamp WriteAuthorization::stamp_of(Connection& connection, const Uuid& device) {
    return {load_json_text_by_id(connection, Table::meta, meta_key::identity),
            load_json_text_by_id(connection, Table::meta, meta_key::context),
            load_json_text_by_id(connection, Table::grants, device.to_string())};
}

std::shared_ptr<const WriterChecks> WriteAuthorization::authorize(Store& store) {
    // Held through the checks as well, so callers arriving together wait and can then share one
    // result.
    std::lock_guard lock(mutex_);
    if (checked_) {
        const Uuid& device = checked_->device.device.id;
        // The revocation is no part of the stamp and is looked up on every use. Secure storage is
        // not read again on a hit.
        if (stamp_of(store.connection, device) == stamp_ &&
            !load_json_text_by_id(store.connection, Table::revocations, device.to_string()))
            return checked_;
        // Dropped before the new run, so checks that throw leave no old result behind and the next
        // call runs them again. Callers still holding the old pointer keep their object alive.
        checked_.reset();
    }
    // Read before and after the checks: a record that changed meanwhile
    // leaves nothing cached.
    ++runs_;
    const Stamp before = stamp_of(store.connection, load_identity(store.connection).device.id);
    auto fresh = std::make_shared<const WriterChecks>(check_writer(store));
    if (stamp_of(store.connection, fresh->device.device.id) == before) {
        stamp_ = before;
        checked_ = fresh;
    }
    // Returned even when the stamps differed and nothing was cached; the next call then repeats
    // the checks.
    return fresh;
}

std::uint64_t WriteAuthorization::checks_run() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

}  // namespace korvale::store
