/*
 * Gives requests about outside services, QSL files and claims their typed form, and maps the JSON
 * members onto it. A record is built with its default values, then filled from its json_record
 * table; a required member that is absent ends the reading with an error, while a defaulted one
 * keeps its default. Credentials sit in SecretBytes members, and optional members carry the
 * difference between not given and given through to the handler. The records share no state and
 * hold no link to one another, so whatever a later request needs from an earlier one has to be
 * sent again or kept by the handlers.
 */
#pragma once
// The outside services: QRZ, eQSL, LoTW and TQSL, their reviews, callsign
// lookups; QSL files, and the claims and peers of confirmation between
// operators.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"
#include "requests/held.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests {

// The reader ignores any member besides command for this kind, so extra data sent with it has no
// effect and raises no error.
struct QrzAccounts {
    static constexpr KindFacts facts{"qrz_accounts", Area::services, Changes::nothing};
    bool operator==(const QrzAccounts&) const = default;
};

struct SetQrz {
    static constexpr KindFacts facts{"set_qrz", Area::services, Changes::logbook};
    std::string call;
    // Held as SecretBytes, not std::string, as are the passwords below. The defaulted comparison
    // of the record then relies on the equality that SecretBytes provides.
    SecretBytes key;
    bool operator==(const SetQrz&) const = default;
};
// Both fields are required: a request with call alone fails with a missing field error for key, so
// a handler never sees a record read from JSON with the key left out.
constexpr auto json_record(json::type_t<SetQrz>) {
    return json::struct_variant<SetQrz>("Request::SetQrz", json::field("call", &SetQrz::call),
                                        json::field("key", &SetQrz::key));
}

// Needs the call only; unlike SetQrz, the caller does not have to present the key again.
struct ClearQrz {
    static constexpr KindFacts facts{"clear_qrz", Area::services, Changes::logbook};
    std::string call;
    bool operator==(const ClearQrz&) const = default;
};
constexpr auto json_record(json::type_t<ClearQrz>) {
    return json::struct_variant<ClearQrz>("Request::ClearQrz", json::field("call", &ClearQrz::call));
}

struct EqslAccounts {
    static constexpr KindFacts facts{"eqsl_accounts", Area::services, Changes::nothing};
    bool operator==(const EqslAccounts&) const = default;
};

struct SetEqsl {
    static constexpr KindFacts facts{"set_eqsl", Area::services, Changes::logbook};
    std::string user;
    SecretBytes password;
    // A plain string, so a nickname left out and one sent empty look the same to the handler.
    std::string nickname;
    bool operator==(const SetEqsl&) const = default;
};
// The array set_eqsl, user, password is complete and leaves nickname empty. That works because the
// defaulted field is last; a required field placed after it would force array callers to send the
// nickname too.
constexpr auto json_record(json::type_t<SetEqsl>) {
    return json::struct_variant<SetEqsl>("Request::SetEqsl", json::field("user", &SetEqsl::user),
                                         json::field("password", &SetEqsl::password),
                                         json::defaulted("nickname", &SetEqsl::nickname));
}

struct ClearEqsl {
    static constexpr KindFacts facts{"clear_eqsl", Area::services, Changes::logbook};
    std::string user;
    bool operator==(const ClearEqsl&) const = default;
};
constexpr auto json_record(json::type_t<ClearEqsl>) {
    return json::struct_variant<ClearEqsl>("Request::ClearEqsl", json::field("user", &ClearEqsl::user));
}

struct EqslWaiting {
    static constexpr KindFacts facts{"eqsl_waiting", Area::services, Changes::nothing};
    // Absent and null both read as none. A selection that is present but picks no contacts is
    // still a different value, so handlers have to test for none before looking inside.
    std::optional<ContactSelection> selection;
    bool operator==(const EqslWaiting&) const = default;
};
constexpr auto json_record(json::type_t<EqslWaiting>) {
    return json::struct_variant<EqslWaiting>("Request::EqslWaiting",
                                             json::defaulted("selection", &EqslWaiting::selection));
}

// Has the same field as EqslWaiting, but its facts say Changes::logbook where those of EqslWaiting
// say Changes::nothing. Copying a record to make a new kind means reconsidering the facts, not
// just the name.
struct EqslSend {
    static constexpr KindFacts facts{"eqsl_send", Area::services, Changes::logbook};
    std::optional<ContactSelection> selection;
    bool operator==(const EqslSend&) const = default;
};
constexpr auto json_record(json::type_t<EqslSend>) {
    return json::struct_variant<EqslSend>("Request::EqslSend", json::defaulted("selection", &EqslSend::selection));
}

struct EqslReceive {
    static constexpr KindFacts facts{"eqsl_receive", Area::services, Changes::logbook};
    bool operator==(const EqslReceive&) const = default;
};

struct LotwAccounts {
    static constexpr KindFacts facts{"lotw_accounts", Area::services, Changes::nothing};
    bool operator==(const LotwAccounts&) const = default;
};

struct SetLotw {
    static constexpr KindFacts facts{"set_lotw", Area::services, Changes::logbook};
    std::string user;
    SecretBytes password;
    bool operator==(const SetLotw&) const = default;
};
// Without a defaulted field, the array form has one valid length: the name, the user and the
// password.
constexpr auto json_record(json::type_t<SetLotw>) {
    return json::struct_variant<SetLotw>("Request::SetLotw", json::field("user", &SetLotw::user),
                                         json::field("password", &SetLotw::password));
}

struct ClearLotw {
    static constexpr KindFacts facts{"clear_lotw", Area::services, Changes::logbook};
    std::string user;
    bool operator==(const ClearLotw&) const = default;
};
constexpr auto json_record(json::type_t<ClearLotw>) {
    return json::struct_variant<ClearLotw>("Request::ClearLotw", json::field("user", &ClearLotw::user));
}

struct LotwReceive {
    static constexpr KindFacts facts{"lotw_receive", Area::services, Changes::logbook};
    // False when the member is left out, so a caller has to ask for everything explicitly.
    bool everything = false;
    bool operator==(const LotwReceive&) const = default;
};
constexpr auto json_record(json::type_t<LotwReceive>) {
    return json::struct_variant<LotwReceive>("Request::LotwReceive",
                                             json::defaulted("everything", &LotwReceive::everything));
}

struct QrzWaiting {
    static constexpr KindFacts facts{"qrz_waiting", Area::services, Changes::nothing};
    std::optional<ContactSelection> selection;
    bool operator==(const QrzWaiting&) const = default;
};
constexpr auto json_record(json::type_t<QrzWaiting>) {
    return json::struct_variant<QrzWaiting>("Request::QrzWaiting",
                                            json::defaulted("selection", &QrzWaiting::selection));
}

struct LotwSending {
    // FieldDevice::refused fills the fourth position so that Heap::large can stand in the fifth;
    // dropping it would put a Heap value where a FieldDevice is expected.
    static constexpr KindFacts facts{"lotw_sending", Area::services, Changes::nothing, FieldDevice::refused,
                                     Heap::large};
    std::optional<ContactSelection> selection;
    bool operator==(const LotwSending&) const = default;
};
constexpr auto json_record(json::type_t<LotwSending>) {
    return json::struct_variant<LotwSending>("Request::LotwSending",
                                             json::defaulted("selection", &LotwSending::selection));
}

struct SetTqsl {
    static constexpr KindFacts facts{"set_tqsl", Area::services, Changes::logbook};
    // Kept as a plain string, whereas the export kinds below use std::filesystem::path. Nothing at
    // this level checks that the path exists.
    std::string path;
    bool operator==(const SetTqsl&) const = default;
};
constexpr auto json_record(json::type_t<SetTqsl>) {
    return json::struct_variant<SetTqsl>("Request::SetTqsl", json::field("path", &SetTqsl::path));
}

struct LotwSend {
    static constexpr KindFacts facts{"lotw_send", Area::services, Changes::logbook};
    // The map holds one value per key and iterates in key order, so the order in which the caller
    // wrote the entries is lost.
    std::map<std::string, std::string> locations;
    std::optional<ContactSelection> selection;
    bool operator==(const LotwSend&) const = default;
};
// The locations are required even when there are none to give, in which case the map is sent
// empty. The selection may be left out, so lotw_send followed by the locations is a complete
// array.
constexpr auto json_record(json::type_t<LotwSend>) {
    return json::struct_variant<LotwSend>("Request::LotwSend", json::field("locations", &LotwSend::locations),
                                          json::defaulted("selection", &LotwSend::selection));
}

struct QrzConfirm {
    static constexpr KindFacts facts{"qrz_confirm", Area::services, Changes::logbook};
    std::vector<Uuid> ids;
    // Required in JSON despite the initializer, so the caller has to decide about uploading each
    // time.
    bool upload = false;
    bool operator==(const QrzConfirm&) const = default;
};
constexpr auto json_record(json::type_t<QrzConfirm>) {
    return json::struct_variant<QrzConfirm>("Request::QrzConfirm", json::field("ids", &QrzConfirm::ids),
                                            json::field("upload", &QrzConfirm::upload));
}

// Has no member for contacts, so a caller cannot narrow the comparison through this request.
struct QrzCompare {
    static constexpr KindFacts facts{"qrz_compare", Area::services, Changes::logbook};
    bool operator==(const QrzCompare&) const = default;
};

struct Reviews {
    static constexpr KindFacts facts{"reviews", Area::services, Changes::nothing};
    bool operator==(const Reviews&) const = default;
};

struct Review {
    static constexpr KindFacts facts{"review", Area::services, Changes::nothing};
    // Free text, not an enumeration: the reader accepts any string, and a name that matches no
    // service has to be dealt with by the handler.
    std::string service;
    bool operator==(const Review&) const = default;
};
constexpr auto json_record(json::type_t<Review>) {
    return json::struct_variant<Review>("Request::Review", json::field("service", &Review::service));
}

struct QrzSendMissing {
    static constexpr KindFacts facts{"qrz_send_missing", Area::services, Changes::logbook};
    // Keeps the order and any repeated ids as sent; nothing here removes duplicates.
    std::vector<Uuid> ids;
    bool operator==(const QrzSendMissing&) const = default;
};
constexpr auto json_record(json::type_t<QrzSendMissing>) {
    return json::struct_variant<QrzSendMissing>("Request::QrzSendMissing", json::field("ids", &QrzSendMissing::ids));
}

struct QrzImportMissing {
    static constexpr KindFacts facts{"qrz_import_missing", Area::services, Changes::logbook};
    std::optional<Uuid> activity;
    std::vector<std::string> close_kinds;
    bool operator==(const QrzImportMissing&) const = default;
};
// Both fields have defaults, so the command alone is a valid request. They differ on null:
// activity reads it as none because it is optional, while close_kinds rejects it and has to be
// left out or sent as an empty list.
constexpr auto json_record(json::type_t<QrzImportMissing>) {
    return json::struct_variant<QrzImportMissing>("Request::QrzImportMissing",
                                                  json::defaulted("activity", &QrzImportMissing::activity),
                                                  json::defaulted("close_kinds", &QrzImportMissing::close_kinds));
}

struct QrzTrashSpares {
    static constexpr KindFacts facts{"qrz_trash_spares", Area::services, Changes::logbook};
    // The nesting carries meaning: the groups (a, b) and (c) hold the same ids as (a) and (b, c)
    // but are a different request. Flattening the lists would lose which contacts belong together.
    std::vector<std::vector<Uuid>> groups;
    bool operator==(const QrzTrashSpares&) const = default;
};
constexpr auto json_record(json::type_t<QrzTrashSpares>) {
    return json::struct_variant<QrzTrashSpares>("Request::QrzTrashSpares",
                                                json::field("groups", &QrzTrashSpares::groups));
}

struct Lookup {
    // In this area only Lookup, SetLookup and ClearLookup give FieldDevice::may_send. The others
    // take the default or, in the case of LotwSending, say refused.
    static constexpr KindFacts facts{"lookup", Area::services, Changes::nothing, FieldDevice::may_send};
    std::string call;
    bool operator==(const Lookup&) const = default;
};
constexpr auto json_record(json::type_t<Lookup>) {
    return json::struct_variant<Lookup>("Request::Lookup", json::field("call", &Lookup::call));
}

struct SetLookup {
    static constexpr KindFacts facts{"set_lookup", Area::services, Changes::logbook, FieldDevice::may_send};
    // The empty braces give the enumeration a definite value in a record built in code. JSON
    // callers cannot rely on it, because the table requires the provider.
    Provider provider{};
    std::string username;
    SecretBytes password;
    bool verify = false;
    bool operator==(const SetLookup&) const = default;
};
// The array may stop after the password, which leaves verify false. In the object form the same
// happens when verify is absent.
constexpr auto json_record(json::type_t<SetLookup>) {
    return json::struct_variant<SetLookup>("Request::SetLookup", json::field("provider", &SetLookup::provider),
                                           json::field("username", &SetLookup::username),
                                           json::field("password", &SetLookup::password),
                                           json::defaulted("verify", &SetLookup::verify));
}

struct ClearLookup {
    static constexpr KindFacts facts{"clear_lookup", Area::services, Changes::logbook, FieldDevice::may_send};
    // Optional here, while SetLookup and MoveLookup require a provider. None is distinct from
    // every Provider value, so the handler has to treat it as a case of its own.
    std::optional<Provider> provider;
    bool operator==(const ClearLookup&) const = default;
};
constexpr auto json_record(json::type_t<ClearLookup>) {
    return json::struct_variant<ClearLookup>("Request::ClearLookup",
                                             json::defaulted("provider", &ClearLookup::provider));
}

struct MoveLookup {
    static constexpr KindFacts facts{"move_lookup", Area::services, Changes::logbook};
    Provider provider{};
    // Gives the direction of the move. As it is required, a caller that omits it gets an error and
    // not a move the other way.
    bool earlier = false;
    bool operator==(const MoveLookup&) const = default;
};
constexpr auto json_record(json::type_t<MoveLookup>) {
    return json::struct_variant<MoveLookup>("Request::MoveLookup", json::field("provider", &MoveLookup::provider),
                                            json::field("earlier", &MoveLookup::earlier));
}

// 139 clear_lookup_answers: forgets the callbook answers stored in the
// logbook.
struct ClearLookupAnswers {
    // The kind number comes from the position in Kinds, not from where the record stands in this
    // header or in the list below. Records can be moved here freely, but inserting a row earlier
    // in Kinds would shift this number.
    static constexpr KindFacts facts{"clear_lookup_answers", Area::services, Changes::logbook};
    bool operator==(const ClearLookupAnswers&) const = default;
};

struct ExportQsl {
    static constexpr KindFacts facts{"export_qsl", Area::services, Changes::logbook};
    std::vector<Uuid> ids;
    std::filesystem::path path;
    bool operator==(const ExportQsl&) const = default;
};
// The ids come first in the array form, then the path. ExportQslFolder follows the same order but
// names its second field directory, so an object written for one kind does not fit the other.
constexpr auto json_record(json::type_t<ExportQsl>) {
    return json::struct_variant<ExportQsl>("Request::ExportQsl", json::field("ids", &ExportQsl::ids),
                                           json::field("path", &ExportQsl::path));
}

// Takes the contacts but no destination, so the caller can ask for a name before it has a path for
// ExportQsl.
struct QslFileName {
    static constexpr KindFacts facts{"qsl_file_name", Area::services, Changes::logbook};
    std::vector<Uuid> ids;
    bool operator==(const QslFileName&) const = default;
};
constexpr auto json_record(json::type_t<QslFileName>) {
    return json::struct_variant<QslFileName>("Request::QslFileName", json::field("ids", &QslFileName::ids));
}

struct ExportQslFolder {
    static constexpr KindFacts facts{"export_qsl_folder", Area::services, Changes::logbook};
    std::vector<Uuid> ids;
    std::filesystem::path directory;
    bool operator==(const ExportQslFolder&) const = default;
};
constexpr auto json_record(json::type_t<ExportQslFolder>) {
    return json::struct_variant<ExportQslFolder>("Request::ExportQslFolder", json::field("ids", &ExportQslFolder::ids),
                                                 json::field("directory", &ExportQslFolder::directory));
}

struct PreviewQsl {
    static constexpr KindFacts facts{"preview_qsl", Area::services, Changes::logbook};
    std::string text;
    bool operator==(const PreviewQsl&) const = default;
};
constexpr auto json_record(json::type_t<PreviewQsl>) {
    return json::struct_variant<PreviewQsl>("Request::PreviewQsl", json::field("text", &PreviewQsl::text));
}

// Carries the full text again, as PreviewQsl does, together with the choices, so the request does
// not depend on an earlier preview having been remembered.
struct AcceptQsl {
    static constexpr KindFacts facts{"accept_qsl", Area::services, Changes::logbook};
    std::string text;
    std::vector<QslSelection> selected;
    bool recognize = false;
    bool operator==(const AcceptQsl&) const = default;
};
// All three fields are required. Accepting nothing is written as an empty selected list, and
// recognize has to be stated even when it is false.
constexpr auto json_record(json::type_t<AcceptQsl>) {
    return json::struct_variant<AcceptQsl>("Request::AcceptQsl", json::field("text", &AcceptQsl::text),
                                           json::field("selected", &AcceptQsl::selected),
                                           json::field("recognize", &AcceptQsl::recognize));
}

struct IssueClaim {
    static constexpr KindFacts facts{"issue_claim", Area::services, Changes::logbook};
    Uuid qso{};
    // None and an empty string are different values: leaving the member out or sending null gives
    // none, while an empty text arrives as a grid that is present.
    std::optional<std::string> grid;
    bool operator==(const IssueClaim&) const = default;
};
constexpr auto json_record(json::type_t<IssueClaim>) {
    return json::struct_variant<IssueClaim>("Request::IssueClaim", json::field("qso", &IssueClaim::qso),
                                            json::defaulted("grid", &IssueClaim::grid));
}

struct ExportClaim {
    static constexpr KindFacts facts{"export_claim", Area::services, Changes::logbook};
    // The braces set a definite initial id for records built in code; a record read from JSON has
    // it replaced by the required member.
    Uuid claim{};
    bool operator==(const ExportClaim&) const = default;
};
constexpr auto json_record(json::type_t<ExportClaim>) {
    return json::struct_variant<ExportClaim>("Request::ExportClaim", json::field("claim", &ExportClaim::claim));
}

struct ImportClaim {
    static constexpr KindFacts facts{"import_claim", Area::services, Changes::logbook};
    // Held as text exactly as a string member arrives; taking the envelope apart is not the
    // reader's work.
    std::string envelope;
    bool operator==(const ImportClaim&) const = default;
};
constexpr auto json_record(json::type_t<ImportClaim>) {
    return json::struct_variant<ImportClaim>("Request::ImportClaim", json::field("envelope", &ImportClaim::envelope));
}

struct ConfirmMatch {
    static constexpr KindFacts facts{"confirm_match", Area::services, Changes::logbook};
    Uuid claim{};
    // A string, while the claim beside it is a Uuid, so the two cannot be swapped by mistake in
    // code that fills the record.
    std::string peer_claim;
    // Held as given and interpreted by its subsystem when the request is handled, so a reader that
    // accepts the request has not yet judged this member.
    HeldDivergence accepted;
    bool operator==(const ConfirmMatch&) const = default;
};
// The array may end after peer_claim, which leaves accepted at its default. The new member of a
// longer table would have to follow accepted and have a default too, or existing short arrays
// would stop reading.
constexpr auto json_record(json::type_t<ConfirmMatch>) {
    return json::struct_variant<ConfirmMatch>("Request::ConfirmMatch", json::field("claim", &ConfirmMatch::claim),
                                              json::field("peer_claim", &ConfirmMatch::peer_claim),
                                              json::defaulted("accepted", &ConfirmMatch::accepted));
}

// Stands among the sync kinds in the central table but belongs to this area. The area follows from
// the facts and the list below, never from the neighbours in Kinds.
struct Peers {
    static constexpr KindFacts facts{"peers", Area::services, Changes::nothing};
    bool operator==(const Peers&) const = default;
};

struct LinkPeer {
    static constexpr KindFacts facts{"link_peer", Area::services, Changes::logbook};
    std::string identity;
    std::string label;
    bool operator==(const LinkPeer&) const = default;
};
// Identity and label are both strings, so the compiler would not notice if their order changed
// here, yet array callers would then link a peer under swapped values.
constexpr auto json_record(json::type_t<LinkPeer>) {
    return json::struct_variant<LinkPeer>("Request::LinkPeer", json::field("identity", &LinkPeer::identity),
                                          json::field("label", &LinkPeer::label));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::services> {
    using type =
        KindList<QrzAccounts, SetQrz, ClearQrz, EqslAccounts, SetEqsl, ClearEqsl, EqslWaiting, EqslSend, EqslReceive,
                 LotwAccounts, SetLotw, ClearLotw, LotwReceive, QrzWaiting, LotwSending, SetTqsl, LotwSend, QrzConfirm,
                 QrzCompare, Reviews, Review, QrzSendMissing, QrzImportMissing, QrzTrashSpares, ExportQsl, QslFileName,
                 ExportQslFolder, PreviewQsl, AcceptQsl, Peers, Lookup, SetLookup, ClearLookup, MoveLookup, LinkPeer,
                 IssueClaim, ExportClaim, ImportClaim, ConfirmMatch, ClearLookupAnswers>;
};

}  // namespace korvale::requests
