#pragma once
// The outside services: QRZ, eQSL, LoTW and TQSL, their reviews, callsign
// lookups and the update check.
// The request forms of this area and their variant; requests/request.hpp
// gathers the areas and numbers the kinds (the numbers below).
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"

namespace korvale::requests {

// 1 qrz_accounts
struct QrzAccounts {
    bool operator==(const QrzAccounts&) const = default;
};

// 2 set_qrz
struct SetQrz {
    std::string call;
    SecretBytes key;
    bool operator==(const SetQrz&) const = default;
};
constexpr auto json_record(json::type_t<SetQrz>) {
    return json::struct_variant<SetQrz>("Request::SetQrz", json::field("call", &SetQrz::call),
                                        json::field("key", &SetQrz::key));
}

// 3 clear_qrz
struct ClearQrz {
    std::string call;
    bool operator==(const ClearQrz&) const = default;
};
constexpr auto json_record(json::type_t<ClearQrz>) {
    return json::struct_variant<ClearQrz>("Request::ClearQrz", json::field("call", &ClearQrz::call));
}

// 4 eqsl_accounts
struct EqslAccounts {
    bool operator==(const EqslAccounts&) const = default;
};

// 5 set_eqsl
struct SetEqsl {
    std::string user;
    SecretBytes password;
    std::string nickname;
    bool operator==(const SetEqsl&) const = default;
};
constexpr auto json_record(json::type_t<SetEqsl>) {
    return json::struct_variant<SetEqsl>("Request::SetEqsl", json::field("user", &SetEqsl::user),
                                         json::field("password", &SetEqsl::password),
                                         json::defaulted("nickname", &SetEqsl::nickname));
}

// 6 clear_eqsl
struct ClearEqsl {
    std::string user;
    bool operator==(const ClearEqsl&) const = default;
};
constexpr auto json_record(json::type_t<ClearEqsl>) {
    return json::struct_variant<ClearEqsl>("Request::ClearEqsl", json::field("user", &ClearEqsl::user));
}

// 7 eqsl_waiting
struct EqslWaiting {
    std::optional<ContactSelection> selection;
    bool operator==(const EqslWaiting&) const = default;
};
constexpr auto json_record(json::type_t<EqslWaiting>) {
    return json::struct_variant<EqslWaiting>("Request::EqslWaiting",
                                             json::defaulted("selection", &EqslWaiting::selection));
}

// 8 eqsl_send
struct EqslSend {
    std::optional<ContactSelection> selection;
    bool operator==(const EqslSend&) const = default;
};
constexpr auto json_record(json::type_t<EqslSend>) {
    return json::struct_variant<EqslSend>("Request::EqslSend", json::defaulted("selection", &EqslSend::selection));
}

// 9 eqsl_receive
struct EqslReceive {
    bool operator==(const EqslReceive&) const = default;
};

// 10 lotw_accounts
struct LotwAccounts {
    bool operator==(const LotwAccounts&) const = default;
};

// 11 set_lotw
struct SetLotw {
    std::string user;
    SecretBytes password;
    bool operator==(const SetLotw&) const = default;
};
constexpr auto json_record(json::type_t<SetLotw>) {
    return json::struct_variant<SetLotw>("Request::SetLotw", json::field("user", &SetLotw::user),
                                         json::field("password", &SetLotw::password));
}

// 12 clear_lotw
struct ClearLotw {
    std::string user;
    bool operator==(const ClearLotw&) const = default;
};
constexpr auto json_record(json::type_t<ClearLotw>) {
    return json::struct_variant<ClearLotw>("Request::ClearLotw", json::field("user", &ClearLotw::user));
}

// 13 lotw_receive
struct LotwReceive {
    bool everything = false;
    bool operator==(const LotwReceive&) const = default;
};
constexpr auto json_record(json::type_t<LotwReceive>) {
    return json::struct_variant<LotwReceive>("Request::LotwReceive",
                                             json::defaulted("everything", &LotwReceive::everything));
}

// 14 qrz_waiting
struct QrzWaiting {
    std::optional<ContactSelection> selection;
    bool operator==(const QrzWaiting&) const = default;
};
constexpr auto json_record(json::type_t<QrzWaiting>) {
    return json::struct_variant<QrzWaiting>("Request::QrzWaiting",
                                            json::defaulted("selection", &QrzWaiting::selection));
}

// 15 lotw_sending
struct LotwSending {
    std::optional<ContactSelection> selection;
    bool operator==(const LotwSending&) const = default;
};
constexpr auto json_record(json::type_t<LotwSending>) {
    return json::struct_variant<LotwSending>("Request::LotwSending",
                                             json::defaulted("selection", &LotwSending::selection));
}

// 16 set_tqsl
struct SetTqsl {
    std::string path;
    bool operator==(const SetTqsl&) const = default;
};
constexpr auto json_record(json::type_t<SetTqsl>) {
    return json::struct_variant<SetTqsl>("Request::SetTqsl", json::field("path", &SetTqsl::path));
}

// 17 lotw_send
struct LotwSend {
    std::map<std::string, std::string> locations;
    std::optional<ContactSelection> selection;
    bool operator==(const LotwSend&) const = default;
};
constexpr auto json_record(json::type_t<LotwSend>) {
    return json::struct_variant<LotwSend>("Request::LotwSend", json::field("locations", &LotwSend::locations),
                                          json::defaulted("selection", &LotwSend::selection));
}

// 18 qrz_confirm
struct QrzConfirm {
    std::vector<Uuid> ids;
    bool upload = false;
    bool operator==(const QrzConfirm&) const = default;
};
constexpr auto json_record(json::type_t<QrzConfirm>) {
    return json::struct_variant<QrzConfirm>("Request::QrzConfirm", json::field("ids", &QrzConfirm::ids),
                                            json::field("upload", &QrzConfirm::upload));
}

// 19 qrz_compare
struct QrzCompare {
    bool operator==(const QrzCompare&) const = default;
};

// 20 reviews
struct Reviews {
    bool operator==(const Reviews&) const = default;
};

// 21 review
struct Review {
    std::string service;
    bool operator==(const Review&) const = default;
};
constexpr auto json_record(json::type_t<Review>) {
    return json::struct_variant<Review>("Request::Review", json::field("service", &Review::service));
}

// 22 qrz_send_missing
struct QrzSendMissing {
    std::vector<Uuid> ids;
    bool operator==(const QrzSendMissing&) const = default;
};
constexpr auto json_record(json::type_t<QrzSendMissing>) {
    return json::struct_variant<QrzSendMissing>("Request::QrzSendMissing", json::field("ids", &QrzSendMissing::ids));
}

// 23 qrz_import_missing
struct QrzImportMissing {
    std::optional<Uuid> activity;
    std::vector<std::string> close_kinds;
    bool operator==(const QrzImportMissing&) const = default;
};
constexpr auto json_record(json::type_t<QrzImportMissing>) {
    return json::struct_variant<QrzImportMissing>("Request::QrzImportMissing",
                                                  json::defaulted("activity", &QrzImportMissing::activity),
                                                  json::defaulted("close_kinds", &QrzImportMissing::close_kinds));
}

// 24 qrz_trash_spares
struct QrzTrashSpares {
    std::vector<std::vector<Uuid>> groups;
    bool operator==(const QrzTrashSpares&) const = default;
};
constexpr auto json_record(json::type_t<QrzTrashSpares>) {
    return json::struct_variant<QrzTrashSpares>("Request::QrzTrashSpares",
                                                json::field("groups", &QrzTrashSpares::groups));
}

// 49 check_update
struct CheckUpdate {
    bool now = false;
    bool operator==(const CheckUpdate&) const = default;
};
constexpr auto json_record(json::type_t<CheckUpdate>) {
    return json::struct_variant<CheckUpdate>("Request::CheckUpdate", json::defaulted("now", &CheckUpdate::now));
}

// 50 set_update_check
struct SetUpdateCheck {
    bool enabled = false;
    bool operator==(const SetUpdateCheck&) const = default;
};
constexpr auto json_record(json::type_t<SetUpdateCheck>) {
    return json::struct_variant<SetUpdateCheck>("Request::SetUpdateCheck",
                                                json::field("enabled", &SetUpdateCheck::enabled));
}

// 83 lookup
struct Lookup {
    std::string call;
    bool operator==(const Lookup&) const = default;
};
constexpr auto json_record(json::type_t<Lookup>) {
    return json::struct_variant<Lookup>("Request::Lookup", json::field("call", &Lookup::call));
}

// 84 set_lookup
struct SetLookup {
    Provider provider{};
    std::string username;
    SecretBytes password;
    bool verify = false;
    bool operator==(const SetLookup&) const = default;
};
constexpr auto json_record(json::type_t<SetLookup>) {
    return json::struct_variant<SetLookup>("Request::SetLookup", json::field("provider", &SetLookup::provider),
                                           json::field("username", &SetLookup::username),
                                           json::field("password", &SetLookup::password),
                                           json::defaulted("verify", &SetLookup::verify));
}

// 85 clear_lookup
struct ClearLookup {
    std::optional<Provider> provider;
    bool operator==(const ClearLookup&) const = default;
};
constexpr auto json_record(json::type_t<ClearLookup>) {
    return json::struct_variant<ClearLookup>("Request::ClearLookup",
                                             json::defaulted("provider", &ClearLookup::provider));
}

// 86 move_lookup
struct MoveLookup {
    Provider provider{};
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
    bool operator==(const ClearLookupAnswers&) const = default;
};

// The kinds of this area, one alternative of requests::Request.
using ServicesRequest =
    std::variant<QrzAccounts, SetQrz, ClearQrz, EqslAccounts, SetEqsl, ClearEqsl, EqslWaiting, EqslSend, EqslReceive,
                 LotwAccounts, SetLotw, ClearLotw, LotwReceive, QrzWaiting, LotwSending, SetTqsl, LotwSend, QrzConfirm,
                 QrzCompare, Reviews, Review, QrzSendMissing, QrzImportMissing, QrzTrashSpares, CheckUpdate,
                 SetUpdateCheck, Lookup, SetLookup, ClearLookup, MoveLookup, ClearLookupAnswers>;

}  // namespace korvale::requests
