#pragma once
// The desktop request: one record per request kind. The kinds' records live
// one header per area (requests/<area>.hpp), each area gathering its own in
// a variant; Request is the variant of the areas. No unit that copies,
// moves, destroys or visits a request therefore instantiates the special
// members of every kind at once (with libstdc++'s layout of std::variant
// that cost a minute of compile in each such unit).
//
// Kinds (below) lists every kind once, in the order of the kinds' numbers
// (0 to kKindCount - 1), and each area lists its own beside their forms
// (AreaList); each kind's record declares its facts there too
// (requests/kind_facts.hpp). The area variants, the names, the dispatch's
// arms, its read-only set and its mobile subset are folds over them. A kind
// without facts, left out of the table or of its area's list, with members
// but no field table (requests/kind_facts.hpp), or without its arm
// (dispatch/kind_arms.hpp) fails to compile, naming the kind.
//
// A request is an object whose member `command` names the kind and whose
// other members are the kind's fields, or an array of the kind's name and
// the fields in declaration order. Each kind's record declares its fields
// once, in a table (a kind without members needs none); the classes:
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
#include "requests/kind_facts.hpp"
#include "requests/logbooks.hpp"
#include "requests/programs.hpp"
#include "requests/services.hpp"
#include "requests/station.hpp"
#include "requests/sync.hpp"

namespace korvale::requests {

// The table of kinds: every kind of the desktop request, by number; a new
// kind takes the next one. Each kind is also listed in its area's list
// beside its form (AreaList, requests/<area>.hpp); the two are checked
// against each other below, and everything else that goes by kind (the
// area variants, the names, the reading form, the dispatch's arms, classes
// and the front end's declarations) is a fold over them.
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

namespace detail {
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

// The kinds of list L that satisfy P, in their order.
template <template <class> class P, class... K>
auto kinds_where(KindList<K...>)
    -> decltype((KindList<>{} + ... + std::conditional_t<P<K>::value, KindList<K>, KindList<>>{}));
template <std::size_t... A>
auto areas_variant(std::index_sequence<A...>) -> std::variant<VariantOf<AreaListOf<static_cast<Area>(A)>>...>;

// Each fails to compile, naming the kind K it was instantiated with, when
// the table and the areas' lists disagree about K.
template <class K, bool listed = listed_in<K, AreaListOf<K::facts.area>>>
struct kind_is_in_its_area_list {
    static_assert(listed, "every kind of the table is listed in its area's AreaList (requests/<area>.hpp)");
};
template <class K, bool listed = listed_in<K, Kinds>>
struct kind_is_in_the_table {
    static_assert(listed, "every kind of an area's AreaList has its row in Kinds (requests/request.hpp)");
};
template <class K, Area A, bool same = K::facts.area == A>
struct kind_is_listed_in_its_own_area {
    static_assert(same, "a kind is listed in the AreaList of the area its facts name");
};
template <class K, std::size_t N, bool once = position_in<K>(Kinds{}) == N>
struct kind_has_one_row {
    static_assert(once, "a kind has one row in Kinds");
};
template <std::size_t... N>
constexpr bool table_rows_agree(std::index_sequence<N...>) {
    return ((sizeof(kind_is_in_its_area_list<typename kind_at<N, Kinds>::type>) +
             sizeof(kind_has_one_row<typename kind_at<N, Kinds>::type, N>)) &&
            ...);
}
template <Area A, class... K>
constexpr bool area_list_agrees(KindList<K...>) {
    return ((sizeof(kind_is_in_the_table<K>) + sizeof(kind_is_listed_in_its_own_area<K, A>)) && ... && true);
}
template <std::size_t... A>
constexpr bool area_lists_agree(std::index_sequence<A...>) {
    return (area_list_agrees<static_cast<Area>(A)>(AreaListOf<static_cast<Area>(A)>{}) && ...);
}
}  // namespace detail

static_assert(detail::table_rows_agree(std::make_index_sequence<Kinds::size>{}));
static_assert(detail::area_lists_agree(std::make_index_sequence<kDesktopAreaCount>{}));

// Each kind's facts, by number.
inline constexpr auto kKindFacts = facts_of(Kinds{});

// The kinds of list L that satisfy the predicate P<K>::value.
template <template <class> class P, class L = Kinds>
using KindsWhere = decltype(detail::kinds_where<P>(L{}));
// The kinds of area A, as its list gives them.
template <Area A>
using AreaKinds = AreaListOf<A>;

// The desktop request: a variant of the areas, each a variant of its kinds.
// A default request is a snapshot.
using Request = decltype(detail::areas_variant(std::make_index_sequence<kDesktopAreaCount>{}));

// The number of a kind's record: kind_number<SetQrz> is 2.
template <class K>
inline constexpr std::size_t kind_number = position_in<K>(Kinds{});
// The record of kind number N.
template <std::size_t N>
using KindAt = typename detail::kind_at<N, Kinds>::type;
// The area variant that holds kind K.
template <class K>
using AreaOf = std::variant_alternative_t<static_cast<std::size_t>(K::facts.area), Request>;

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
