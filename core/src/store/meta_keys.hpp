#pragma once
// Every key of the device-local table meta. None of these rows is ever
// replicated or hashed; values shared by all devices are signed settings.
// Families join a fixed prefix and an identifier.
#include <string>
#include <string_view>

namespace korvale::store::meta_key {

// Identity, membership and network.
inline constexpr std::string_view identity = "identity";              // PublicIdentity
inline constexpr std::string_view context = "context";                // Context
inline constexpr std::string_view hidden_devices = "hidden_devices";  // set of UUIDs
inline constexpr std::string_view relay = "relay";                    // text
inline constexpr std::string_view sync_preferences = "sync_preferences";
inline constexpr std::string_view logbook_name = "logbook_name";  // left by earlier versions

// Operating context and presets.
inline constexpr std::string_view operating = "operating";
inline constexpr std::string_view active_activity = "active_activity";  // Activity {id, name}
inline constexpr std::string_view preset_serials = "preset_serials";    // preset id -> serial

// Views bookkeeping.
inline constexpr std::string_view views_version = "views_version";  // UUID
inline constexpr std::string_view views_changed = "views_changed";  // counter, first value 1
inline constexpr std::string_view wanted_stubs = "wanted_stubs";    // set of event digests

// Requests and desktop state.
inline constexpr std::string_view desktop_logged_prefix = "desktop/logged/";
inline constexpr std::string_view desktop_rejected_prefix = "desktop/rejected/";
inline constexpr std::string_view review_prefix = "review:";
inline constexpr std::string_view recovery_kit_at = "recovery_kit_at";
inline constexpr std::string_view update_check = "update_check";  // left by earlier versions

// Station control.
inline constexpr std::string_view rig = "rig";
inline constexpr std::string_view rig_launch = "rig_launch";
inline constexpr std::string_view rotor = "rotor";
inline constexpr std::string_view rotor_launch = "rotor_launch";  // Launch or null
inline constexpr std::string_view wsjtx = "wsjtx";
inline constexpr std::string_view hamlib_folder = "hamlib_folder";  // text or null

// Callsign lookup.
inline constexpr std::string_view lookup_accounts = "lookup_accounts";
inline constexpr std::string_view lookup_account = "lookup_account";  // left by earlier versions
inline constexpr std::string_view lookup_cache_prefix = "lookup_cache/";

// Outside services.
inline constexpr std::string_view qrz_logbook_accounts = "qrz_logbook_accounts_v1";
inline constexpr std::string_view qrz_logbook_receipts = "qrz_logbook_receipts_v1";
inline constexpr std::string_view qrz_receipts_adopted = "qrz_receipts_adopted_v1";
inline constexpr std::string_view eqsl_accounts = "eqsl_accounts_v1";
inline constexpr std::string_view lotw_accounts = "lotw_accounts_v1";
inline constexpr std::string_view lotw_upload = "lotw_upload_v1";

// Export, programs and reference catalogs.
inline constexpr std::string_view export_preview = "export_preview";
inline constexpr std::string_view program_author_key = "program_author_key";
inline constexpr std::string_view local_award_programs = "local_award_programs_v1";
inline constexpr std::string_view award_programs_in_logbook = "award_programs_in_logbook_v1";
inline constexpr std::string_view award_result_prefix = "award_result:";
inline constexpr std::string_view local_reference_catalogs_v1 = "local_reference_catalogs_v1";
inline constexpr std::string_view local_reference_catalogs_v2 = "local_reference_catalogs_v2";
inline constexpr std::string_view local_reference_catalog_prefix = "local_reference_catalog_v2:";

// Field operation.
inline constexpr std::string_view field_current = "field/current";
inline constexpr std::string_view field_session_prefix = "field/session/";
inline constexpr std::string_view field_draft_prefix = "field/draft/";
inline constexpr std::string_view field_receipt_prefix = "field/receipt/";

// A key of a family: the fixed prefix followed by the identifier.
inline std::string family(std::string_view prefix, std::string_view id) {
    std::string key(prefix);
    key += id;
    return key;
}

}  // namespace korvale::store::meta_key
