#pragma once
// The desktop request: one record per request kind. The kinds' records live
// one header per area (requests/<area>.hpp), each area gathering its own in
// a variant; Request is the variant of the areas. No unit that copies,
// moves, destroys or visits a request therefore instantiates the special
// members of every kind at once (with libstdc++'s layout of std::variant
// that cost a minute of compile in each such unit).
//
// Kinds (below) lists every kind once, in the order of the kinds' numbers
// (0 to kKindCount - 1), which the dispatch, its read-only set and its
// mobile subset go by, and in which the reader names them
// (requests/request_form.hpp).
//
// A request is an object whose member `command` names the kind and whose
// other members are the kind's fields, or an array of the kind's name and
// the fields in declaration order. Each kind's record declares its fields
// once, in a table; the classes:
//   field      required: absent is "missing field `x`", null a type error;
//   optional   absent or null is none; the array form needs its element;
//   defaulted  absent takes the default (a std::optional one: none), the
//              array form may stop before it; null is a type error unless
//              the member is itself optional.
// Kinds without fields ignore every member but `command`. Fields hold the
// records of other subsystems where those exist (model::Qso, model::Entry,
// model::Operating, the station settings of model and wsjtx,
// cabrillo::CabrilloOptions); the few that their subsystem reads when the
// request is handled are held as given (requests/held.hpp).
// Passwords, keys and passphrases are SecretBytes. Texts: the tables of
// envelope_test.cpp, rules_test.cpp and forms_test.cpp in core/tests/requests.
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/json.hpp"
#include "requests/arguments.hpp"
#include "requests/contacts.hpp"
#include "requests/files.hpp"
#include "requests/logbooks.hpp"
#include "requests/programs.hpp"
#include "requests/services.hpp"
#include "requests/station.hpp"
#include "requests/sync.hpp"

namespace korvale::requests {

// A default request is a snapshot.
using Request = std::variant<LogbooksRequest, ContactsRequest, FilesRequest, StationRequest, SyncRequest,
                             ServicesRequest, ProgramsRequest>;

template <class... K>
struct KindList {
    static constexpr std::size_t size = sizeof...(K);
};

// Every kind, by number.
using Kinds =
    KindList<Snapshot, QrzAccounts, SetQrz, ClearQrz, EqslAccounts, SetEqsl, ClearEqsl, EqslWaiting, EqslSend,
             EqslReceive, LotwAccounts, SetLotw, ClearLotw, LotwReceive, QrzWaiting, LotwSending, SetTqsl, LotwSend,
             QrzConfirm, QrzCompare, Reviews, Review, QrzSendMissing, QrzImportMissing, QrzTrashSpares, ExportQsl,
             QslFileName, ExportQslFolder, RestoreContacts, PurgeContacts, PreviewQsl, AcceptQsl, SetSyncPreferences,
             Wsjtx, Rig, HamlibLaunch, HamlibModels, HamlibFolder, SerialPorts, RigTest, RigIdentify, Rotor,
             ConfigureRotor, RotorOptions, RotorIdentify, RigTune, RotorTurn, RotorStop, RotorPark, CheckUpdate,
             SetUpdateCheck, Connect, Network, Init, Save, Delete, Purge, EmptyTrash, History, Listen, ListenP2p,
             Invite, Discovery, Relay, Revoke, HideDevice, UnhideDevice, Join, Remember, Sync, Peers, Vocabulary,
             ContactHistory, LogStats, ReferenceMarks, SpotMarks, OpenPairing, FindPairing, ClosePairing, AnswerPairing,
             RequestPairing, RenameLogbook, RenameDevice, Lookup, SetLookup, ClearLookup, MoveLookup, LinkPeer,
             IssueClaim, ExportClaim, ImportClaim, ConfirmMatch, SavePreset, SaveEquipmentPreset, ActivatePreset,
             DeletePreset, UpdatePreset, PrepareExport, Programs, SignProgram, PreviewProgram, InstallProgram,
             EvaluateProgram, CompletionEntries, RemoveProgram, SetProgramActive, MapRows, Catalogs, PublishedPrograms,
             AddPublishedProgram, AddPublishedCatalog, InstallCatalog, RemoveCatalog, ScanNotes, ApplyNotes,
             PublishExport, SetOperating, LogEntry, ImportAdif, MarkConfirmation, AssignActivity, TrashContacts,
             CallsignSurvey, FillFromCallsigns, ExportAdif, ContestSessions, Cabrillo, AdifFileName, Rows, Statistics,
             ExportRecovery, InspectRecovery, RestoreRecovery, Backup, SetBackupFolder, BackUpNow, CheckBackup,
             FindBackups, RebuildLog, ClearLookupAnswers>;

inline constexpr std::size_t kKindCount = Kinds::size;
static_assert(kKindCount == 140);

namespace detail {
template <class K, class... L>
constexpr std::size_t number_in(KindList<L...>) {
    std::size_t i = 0;
    (void)((std::is_same_v<K, L> ? true : (++i, false)) || ...);
    return i;
}
template <std::size_t N, class First, class... Rest>
struct nth_kind : nth_kind<N - 1, Rest...> {};
template <class First, class... Rest>
struct nth_kind<0, First, Rest...> {
    using type = First;
};
template <std::size_t N, class L>
struct kind_at;
template <std::size_t N, class... L>
struct kind_at<N, KindList<L...>> : nth_kind<N, L...> {};

template <class K, class Area>
struct in_area;
template <class K, class... A>
struct in_area<K, std::variant<A...>> : std::bool_constant<(std::is_same_v<K, A> || ...)> {};
template <class K, class Areas>
struct area_of;
template <class K, class... Areas>
struct area_of<K, std::variant<Areas...>> {
    static constexpr std::size_t index = [] {
        std::size_t i = 0;
        (void)((in_area<K, Areas>::value ? true : (++i, false)) || ...);
        return i;
    }();
    static_assert(index < sizeof...(Areas), "a request kind belongs to one area");
    using type = std::variant_alternative_t<index, std::variant<Areas...>>;
};
}  // namespace detail

// The number of a kind's record: kind_number<SetQrz> is 2.
template <class K>
inline constexpr std::size_t kind_number = detail::number_in<K>(Kinds{});
// The numbers of kinds K..., in their order.
template <class... K>
inline constexpr std::array<std::size_t, sizeof...(K)> kind_numbers{kind_number<K>...};
// The record of kind number N.
template <std::size_t N>
using KindAt = typename detail::kind_at<N, Kinds>::type;
// The area variant that holds kind K.
template <class K>
using AreaOf = typename detail::area_of<K, Request>::type;

// The kind's record when the request is of kind K, else none.
template <class K>
K* get_if(Request& r) noexcept {
    auto* area = std::get_if<AreaOf<K>>(&r);
    return area ? std::get_if<K>(area) : nullptr;
}
template <class K>
const K* get_if(const Request& r) noexcept {
    const auto* area = std::get_if<AreaOf<K>>(&r);
    return area ? std::get_if<K>(area) : nullptr;
}
template <class K>
bool holds(const Request& r) noexcept {
    return get_if<K>(r) != nullptr;
}
// The kind's record; std::bad_variant_access when the request is another.
template <class K>
K& get(Request& r) {
    return std::get<K>(std::get<AreaOf<K>>(r));
}
template <class K>
const K& get(const Request& r) {
    return std::get<K>(std::get<AreaOf<K>>(r));
}
template <class K>
K&& get(Request&& r) {
    return std::get<K>(std::get<AreaOf<K>>(std::move(r)));
}
// Calls f with the request's record.
template <class F, class R>
requires std::is_same_v<std::remove_cvref_t<R>, Request>
decltype(auto) visit(F&& f, R&& r) {
    return std::visit([&](auto&& area) -> decltype(auto) { return std::visit(f, std::forward<decltype(area)>(area)); },
                      std::forward<R>(r));
}

// The request's kind number.
std::size_t number_of(const Request& r) noexcept;

// The kind's name as `command` gives it; none past the last kind.
std::string_view kind_name(std::size_t number) noexcept;
inline std::string_view kind_name(const Request& r) noexcept { return kind_name(number_of(r)); }

// The ten members of a rows request that are the list filter's, as they
// came (the dispatch trims grid and day).
LogFilter filter_of(const Rows& rows);

// Reads a request that the back end composed itself (the shell's save and
// export commands): korvale::Error with the reader's message as it stands.
Request request_from_value(const json::Value& value);

// Reads the member `request` of a shell command's argument object
// (desktop_request, mobile_request); `arguments` is null when the call
// carried raw bytes. Errors: "invalid args `request` for command
// `{command}`: {message}".
Request request_from_invoke(const json::Value* arguments, std::string_view command);

}  // namespace korvale::requests
