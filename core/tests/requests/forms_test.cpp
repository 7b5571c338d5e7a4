// Every form with fields: what its shortest accepted requests read as, in
// the object and the array form, with the defaults of the fields left out.
// One table per group of forms; the refusals live in rules_test.cpp.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "reading.hpp"

namespace korvale::requests {
namespace {

using namespace testing;

// Must be a macro: the tables place it between raw string literals, which the language joins into
// one text only when all of them are literals.
#define ID "6f1c0a52-3c1b-4c9e-9a53-0d6cbd9e6a11"

// The result of parse_uuid is dereferenced unchecked while the program starts, so ID has to stay a
// text that parse_uuid accepts. Tables use ID inside the JSON and kId in the expected value, and
// the two must name the same id.
const Uuid kId = *parse_uuid(ID);

// One accepted text and the value it must give. The expected side is written as the kind's own
// struct and converts to Request, so a row also states which kind is meant.
struct FormRow {
    const char* input;
    Request expected;
};

// Reads each row and compares first the kind number, then the whole value. The number comes first
// so that a wrong kind is reported by name; the full comparison says only true or false. A
// difference or a refusal marks the test as failed and the loop goes on, so one run covers the
// whole table.
void check_forms(const std::vector<FormRow>& rows) {
    for (const auto& r : rows) {
        // Lives until the end of this pass of the loop, so a failure in the try or in the catch is
        // shown with the input that caused it.
        SCOPED_TRACE(r.input);
        try {
            const Request got = read(r.input);
            EXPECT_EQ(number_of(got), number_of(r.expected)) << kind_name(got);
            // Compared inside EXPECT_TRUE, so a failure shows no member values; look at the traced
            // input and its row to find the member that differs.
            EXPECT_TRUE(got == r.expected);
        } catch (const Error& e) {
            // The try stands inside the loop for this reason: a refused row is recorded with its
            // error text and the rows after it are still read.
            ADD_FAILURE() << e.message();
        }
    }
}

// Builds the expected value for members held as SecretBytes, here keys, passwords and passphrases.
// The rows compare it with what the reader made of a JSON string.
SecretBytes secret(std::string_view s) { return SecretBytes::from_text(s); }
// Builds the expected value for members that a request keeps as JSON instead of reading them into
// a struct, such as `accepted` of confirm_match or `source` and `selection` of prepare_export.
json::Value value(std::string_view text) { return json::parse_value(text); }

// Every form given nothing but its name: the first required field missing
// (declaration order), and the first array position that may not run out.
struct BareRow {
    // Used to build both request texts, so it must be spelled exactly as kind_name gives it.
    const char* kind;
    // Outcome of `{"command":kind}`.
    const char* object;
    // Outcome of an array holding the kind name alone, which has length 0 because the name is not
    // counted.
    const char* array;
};
// The two outcomes can differ for one kind. `hamlib_folder` and `set_backup_folder` read as an
// object without their member, but as an array they need an element, which may be null.
// `eqsl_send` reads both ways. The number of elements in an array error counts all fields, also
// those the object form may leave out: `set_eqsl` says 3, though user and password are enough in
// an object.
constexpr BareRow bare_rows[] = {
    {"set_qrz", "missing field `call`", "invalid length 0, expected struct variant Request::SetQrz with 2 elements"},
    {"clear_qrz", "missing field `call`", "invalid length 0, expected struct variant Request::ClearQrz with 1 element"},
    {"set_eqsl", "missing field `user`", "invalid length 0, expected struct variant Request::SetEqsl with 3 elements"},
    {"clear_eqsl", "missing field `user`",
     "invalid length 0, expected struct variant Request::ClearEqsl with 1 element"},
    {"eqsl_send", "ok", "ok"},
    {"set_lotw", "missing field `user`", "invalid length 0, expected struct variant Request::SetLotw with 2 elements"},
    {"clear_lotw", "missing field `user`",
     "invalid length 0, expected struct variant Request::ClearLotw with 1 element"},
    {"lotw_receive", "ok", "ok"},
    {"qrz_waiting", "ok", "ok"},
    {"lotw_sending", "ok", "ok"},
    {"set_tqsl", "missing field `path`", "invalid length 0, expected struct variant Request::SetTqsl with 1 element"},
    {"lotw_send", "missing field `locations`",
     "invalid length 0, expected struct variant Request::LotwSend with 2 elements"},
    {"qrz_confirm", "missing field `ids`",
     "invalid length 0, expected struct variant Request::QrzConfirm with 2 elements"},
    {"review", "missing field `service`", "invalid length 0, expected struct variant Request::Review with 1 element"},
    {"qrz_send_missing", "missing field `ids`",
     "invalid length 0, expected struct variant Request::QrzSendMissing with 1 element"},
    {"qrz_import_missing", "ok", "ok"},
    {"qrz_trash_spares", "missing field `groups`",
     "invalid length 0, expected struct variant Request::QrzTrashSpares with 1 element"},
    {"export_qsl", "missing field `ids`",
     "invalid length 0, expected struct variant Request::ExportQsl with 2 elements"},
    {"qsl_file_name", "missing field `ids`",
     "invalid length 0, expected struct variant Request::QslFileName with 1 element"},
    {"export_qsl_folder", "missing field `ids`",
     "invalid length 0, expected struct variant Request::ExportQslFolder with 2 elements"},
    {"restore_contacts", "missing field `ids`",
     "invalid length 0, expected struct variant Request::RestoreContacts with 1 element"},
    {"purge_contacts", "missing field `ids`",
     "invalid length 0, expected struct variant Request::PurgeContacts with 1 element"},
    {"preview_qsl", "missing field `text`",
     "invalid length 0, expected struct variant Request::PreviewQsl with 1 element"},
    {"accept_qsl", "missing field `text`",
     "invalid length 0, expected struct variant Request::AcceptQsl with 3 elements"},
    {"set_sync_preferences", "missing field `preferences`",
     "invalid length 0, expected struct variant Request::SetSyncPreferences with 1 element"},
    {"wsjtx", "missing field `preferences`", "invalid length 0, expected struct variant Request::Wsjtx with 1 element"},
    {"rig", "missing field `preferences`", "invalid length 0, expected struct variant Request::Rig with 1 element"},
    {"hamlib_launch", "missing field `tool`",
     "invalid length 0, expected struct variant Request::HamlibLaunch with 3 elements"},
    {"hamlib_models", "missing field `tool`",
     "invalid length 0, expected struct variant Request::HamlibModels with 1 element"},
    {"hamlib_folder", "ok", "invalid length 0, expected struct variant Request::HamlibFolder with 1 element"},
    {"rig_test", "missing field `launch`", "invalid length 0, expected struct variant Request::RigTest with 1 element"},
    {"rig_identify", "missing field `host`",
     "invalid length 0, expected struct variant Request::RigIdentify with 2 elements"},
    {"rotor", "missing field `preferences`", "invalid length 0, expected struct variant Request::Rotor with 1 element"},
    {"configure_rotor", "missing field `configuration`",
     "invalid length 0, expected struct variant Request::ConfigureRotor with 1 element"},
    {"rotor_options", "ok", "ok"},
    {"rotor_identify", "missing field `host`",
     "invalid length 0, expected struct variant Request::RotorIdentify with 2 elements"},
    {"rig_tune", "ok", "ok"},
    {"rotor_turn", "missing field `bearing`",
     "invalid length 0, expected struct variant Request::RotorTurn with 1 element"},
    {"check_update", "ok", "ok"},
    {"set_update_check", "missing field `enabled`",
     "invalid length 0, expected struct variant Request::SetUpdateCheck with 1 element"},
    {"network", "missing field `lan`", "invalid length 0, expected struct variant Request::Network with 2 elements"},
    {"init", "missing field `name`", "invalid length 0, expected struct variant Request::Init with 4 elements"},
    {"save", "missing field `qso`", "invalid length 0, expected struct variant Request::Save with 4 elements"},
    {"delete", "missing field `id`", "invalid length 0, expected struct variant Request::Delete with 2 elements"},
    {"purge", "missing field `id`", "invalid length 0, expected struct variant Request::Purge with 2 elements"},
    {"history", "missing field `id`", "invalid length 0, expected struct variant Request::History with 1 element"},
    {"listen", "missing field `port`", "invalid length 0, expected struct variant Request::Listen with 1 element"},
    {"invite", "ok", "ok"},
    {"discovery", "missing field `enabled`",
     "invalid length 0, expected struct variant Request::Discovery with 1 element"},
    {"relay", "ok", "ok"},
    {"revoke", "missing field `device`", "invalid length 0, expected struct variant Request::Revoke with 2 elements"},
    {"hide_device", "missing field `device`",
     "invalid length 0, expected struct variant Request::HideDevice with 1 element"},
    {"unhide_device", "missing field `device`",
     "invalid length 0, expected struct variant Request::UnhideDevice with 1 element"},
    {"join", "missing field `ticket`", "invalid length 0, expected struct variant Request::Join with 2 elements"},
    {"remember", "missing field `device`",
     "invalid length 0, expected struct variant Request::Remember with 2 elements"},
    {"contact_history", "missing field `call`",
     "invalid length 0, expected struct variant Request::ContactHistory with 4 elements"},
    {"reference_marks", "missing field `references`",
     "invalid length 0, expected struct variant Request::ReferenceMarks with 3 elements"},
    {"spot_marks", "missing field `spots`",
     "invalid length 0, expected struct variant Request::SpotMarks with 1 element"},
    {"answer_pairing", "missing field `accept`",
     "invalid length 0, expected struct variant Request::AnswerPairing with 1 element"},
    {"request_pairing", "missing field `address`",
     "invalid length 0, expected struct variant Request::RequestPairing with 2 elements"},
    {"rename_logbook", "missing field `name`",
     "invalid length 0, expected struct variant Request::RenameLogbook with 1 element"},
    {"rename_device", "missing field `name`",
     "invalid length 0, expected struct variant Request::RenameDevice with 1 element"},
    {"lookup", "missing field `call`", "invalid length 0, expected struct variant Request::Lookup with 1 element"},
    {"set_lookup", "missing field `provider`",
     "invalid length 0, expected struct variant Request::SetLookup with 4 elements"},
    {"clear_lookup", "ok", "ok"},
    {"move_lookup", "missing field `provider`",
     "invalid length 0, expected struct variant Request::MoveLookup with 2 elements"},
    {"link_peer", "missing field `identity`",
     "invalid length 0, expected struct variant Request::LinkPeer with 2 elements"},
    {"issue_claim", "missing field `qso`",
     "invalid length 0, expected struct variant Request::IssueClaim with 2 elements"},
    {"export_claim", "missing field `claim`",
     "invalid length 0, expected struct variant Request::ExportClaim with 1 element"},
    {"import_claim", "missing field `envelope`",
     "invalid length 0, expected struct variant Request::ImportClaim with 1 element"},
    {"confirm_match", "missing field `claim`",
     "invalid length 0, expected struct variant Request::ConfirmMatch with 3 elements"},
    {"save_preset", "missing field `name`",
     "invalid length 0, expected struct variant Request::SavePreset with 3 elements"},
    {"save_equipment_preset", "missing field `name`",
     "invalid length 0, expected struct variant Request::SaveEquipmentPreset with 5 elements"},
    {"activate_preset", "missing field `id`",
     "invalid length 0, expected struct variant Request::ActivatePreset with 1 element"},
    {"delete_preset", "missing field `id`",
     "invalid length 0, expected struct variant Request::DeletePreset with 1 element"},
    {"update_preset", "missing field `id`",
     "invalid length 0, expected struct variant Request::UpdatePreset with 4 elements"},
    {"prepare_export", "missing field `source`",
     "invalid length 0, expected struct variant Request::PrepareExport with 3 elements"},
    {"sign_program", "missing field `text`",
     "invalid length 0, expected struct variant Request::SignProgram with 1 element"},
    {"preview_program", "missing field `text`",
     "invalid length 0, expected struct variant Request::PreviewProgram with 2 elements"},
    {"install_program", "missing field `text`",
     "invalid length 0, expected struct variant Request::InstallProgram with 2 elements"},
    {"evaluate_program", "missing field `digest`",
     "invalid length 0, expected struct variant Request::EvaluateProgram with 2 elements"},
    {"completion_entries", "missing field `digest`",
     "invalid length 0, expected struct variant Request::CompletionEntries with 6 elements"},
    {"remove_program", "missing field `digest`",
     "invalid length 0, expected struct variant Request::RemoveProgram with 2 elements"},
    {"set_program_active", "missing field `digest`",
     "invalid length 0, expected struct variant Request::SetProgramActive with 3 elements"},
    {"map_rows", "ok", "ok"},
    {"published_programs", "ok", "ok"},
    {"add_published_program", "missing field `file`",
     "invalid length 0, expected struct variant Request::AddPublishedProgram with 1 element"},
    {"add_published_catalog", "missing field `file`",
     "invalid length 0, expected struct variant Request::AddPublishedCatalog with 1 element"},
    {"install_catalog", "missing field `text`",
     "invalid length 0, expected struct variant Request::InstallCatalog with 1 element"},
    {"remove_catalog", "missing field `program`",
     "invalid length 0, expected struct variant Request::RemoveCatalog with 1 element"},
    {"scan_notes", "missing field `program`",
     "invalid length 0, expected struct variant Request::ScanNotes with 1 element"},
    {"apply_notes", "missing field `program`",
     "invalid length 0, expected struct variant Request::ApplyNotes with 2 elements"},
    {"publish_export", "missing field `preview`",
     "invalid length 0, expected struct variant Request::PublishExport with 2 elements"},
    {"set_operating", "missing field `operating`",
     "invalid length 0, expected struct variant Request::SetOperating with 1 element"},
    {"log_entry", "missing field `id`", "invalid length 0, expected struct variant Request::LogEntry with 5 elements"},
    {"import_adif", "missing field `path`",
     "invalid length 0, expected struct variant Request::ImportAdif with 5 elements"},
    {"mark_confirmation", "missing field `selection`",
     "invalid length 0, expected struct variant Request::MarkConfirmation with 5 elements"},
    {"assign_activity", "missing field `selection`",
     "invalid length 0, expected struct variant Request::AssignActivity with 3 elements"},
    {"trash_contacts", "missing field `selection`",
     "invalid length 0, expected struct variant Request::TrashContacts with 1 element"},
    {"export_adif", "missing field `path`",
     "invalid length 0, expected struct variant Request::ExportAdif with 3 elements"},
    {"cabrillo", "missing field `contest`",
     "invalid length 0, expected struct variant Request::Cabrillo with 4 elements"},
    {"adif_file_name", "ok", "ok"},
    {"rows", "missing field `page`", "invalid length 0, expected struct variant Request::Rows with 15 elements"},
    {"statistics", "ok", "ok"},
    {"export_recovery", "missing field `path`",
     "invalid length 0, expected struct variant Request::ExportRecovery with 2 elements"},
    {"inspect_recovery", "missing field `path`",
     "invalid length 0, expected struct variant Request::InspectRecovery with 1 element"},
    {"restore_recovery", "missing field `path`",
     "invalid length 0, expected struct variant Request::RestoreRecovery with 4 elements"},
    {"set_backup_folder", "ok", "invalid length 0, expected struct variant Request::SetBackupFolder with 1 element"},
    {"check_backup", "missing field `collection`",
     "invalid length 0, expected struct variant Request::CheckBackup with 1 element"},
    {"find_backups", "missing field `folder`",
     "invalid length 0, expected struct variant Request::FindBackups with 1 element"},
};

// Checks the table itself before using it: each row must name a known kind, and the rows of pinned
// kinds must reach a fixed number. Only then are the object and array texts built from each name
// and compared with the row.
TEST(RequestForms, EveryFormGivenOnlyItsName) {
    // Rows of the pinned kinds: all but the 30 whose bare form reads.
    const auto number = [](std::string_view kind) {
        // Linear search through the names in table order. A name that no kind has runs to the end
        // and gives kKindCount, which the check below refuses, so a misspelt row is reported as
        // such.
        std::size_t n = 0;
        while (n < kKindCount && kind_name(n) != kind) ++n;
        return n;
    };
    std::size_t pinned = 0;
    for (const auto& r : bare_rows) {
        EXPECT_LT(number(r.kind), kKindCount) << r.kind;
        // The comparison adds 1 or 0. Kinds numbered from kPinnedKinds upward may have rows too,
        // but they do not change the count.
        pinned += number(r.kind) < kPinnedKinds;
    }
    // With 140 pinned kinds this asks for 110 rows. Adding a pinned kind without a row raises the
    // expected count to 111 and fails here; a kind that gets no row on purpose means raising the
    // 30 instead.
    EXPECT_EQ(pinned, kPinnedKinds - 30);
    for (const auto& r : bare_rows) {
        // For `set_qrz` this sends `{"command":"set_qrz"}` and expects the missing `call`, the
        // first required member, although `key` is missing as well.
        EXPECT_EQ(outcome(std::string(R"({"command":")") + r.kind + "\"}"), r.object) << r.kind;
        // The same kind sent as `["set_qrz"]` fails by length, so no field is named.
        EXPECT_EQ(outcome(std::string(R"([")") + r.kind + "\"]"), r.array) << r.kind;
    }
}

// Reading does not tidy text. The call `sp1abc` stays in lower case, the user name ` u ` and the
// label ` x ` keep their spaces, and an envelope of ` {} ` is held as it came. Code that needs a
// trimmed or upper-case form has to make it after this step.
TEST(RequestForms, AccountsLookupsAndClaims) {
    // In an array the kind name comes first and the fields follow in declaration order, so
    // `["set_qrz","SP1ABC","k"]` gives call and then key. Members left out take their defaults: an
    // empty text for the third member of SetEqsl, false for the last of SetLookup, no provider for
    // ClearLookup. A claim's grid of two spaces is a value and differs from no grid, which is
    // std::nullopt.
    check_forms({
        {R"({"command":"set_qrz","call":"sp1abc","key":"K-1"})", SetQrz{"sp1abc", secret("K-1")}},
        {R"(["set_qrz","SP1ABC","k"])", SetQrz{"SP1ABC", secret("k")}},
        {R"({"command":"set_eqsl","user":"SP1ABC","password":"p"})", SetEqsl{"SP1ABC", secret("p"), ""}},
        {R"(["set_eqsl","SP1ABC","p","Home"])", SetEqsl{"SP1ABC", secret("p"), "Home"}},
        {R"({"command":"clear_eqsl","user":"sp1abc"})", ClearEqsl{"sp1abc"}},
        {R"({"command":"clear_lookup"})", ClearLookup{}},
        {R"({"command":"clear_lookup","provider":"ham_qth"})", ClearLookup{Provider::ham_qth}},
        {R"(["move_lookup","qrz",false])", MoveLookup{Provider::qrz, false}},
        {R"({"command":"set_lookup","provider":"qrz","username":" u ","password":"p"})",
         SetLookup{Provider::qrz, " u ", secret("p"), false}},
        {R"({"command":"lookup","call":"SP1ABC"})", Lookup{"SP1ABC"}},
        {R"({"command":"link_peer","identity":"AB","label":" x "})", LinkPeer{"AB", " x "}},
        {R"({"command":"issue_claim","qso":")" ID R"("})", IssueClaim{kId, std::nullopt}},
        {R"({"command":"issue_claim","qso":")" ID R"(","grid":"  "})", IssueClaim{kId, "  "}},
        {R"(["export_claim",")" ID R"("])", ExportClaim{kId}},
        {R"({"command":"import_claim","envelope":" {} "})", ImportClaim{" {} "}},
        {R"({"command":"confirm_match","claim":")" ID R"(","peer_claim":"d"})", ConfirmMatch{kId, "d", {}}},
        {R"({"command":"confirm_match","claim":")" ID R"(","peer_claim":"d","accepted":{"suffix":true}})",
         ConfirmMatch{kId, "d", {value(R"({"suffix":true})")}}},
    });
}

// Covers requests that carry whole settings records. The nested records follow the same two forms
// as the request itself, so an object may hold arrays and an array may hold objects, and a record
// given as `{}` reads as its default value.
TEST(RequestForms, PresetsAndStationSettings) {
    // Only the callsign is set; equality with the value read then also proves that the other
    // members came out as their defaults.
    model::Operating op;
    op.station_callsign = "SP1ABC";
    model::Entry entry;
    entry.call = "DL1A";
    model::Hardware hardware;
    hardware.rig.tune = true;
    // The JSON for this entry has three elements, `[true,3073,"/dev/ttyUSB0"]`, and no speed, so
    // the expected fourth member is 0. The list holds pairs of a name and its launch settings,
    // written in JSON as two-element arrays.
    hardware.rig_launch = {{"IC-7300", {true, 3073, "/dev/ttyUSB0", 0}}};
    hardware.rotor.enabled = true;
    // `here` has three outcomes that must stay apart: true, false, and no value when it is left
    // out or null. The array row of save_equipment_preset starts with null for its optional first
    // member, because positions cannot be skipped, and simply ends before the last one. In
    // log_entry, `expected_operating` and `station` both hold an operating record but land in
    // different members, so the rows give them separately.
    check_forms({
        {R"({"command":"save_preset","name":"Home","operating":{}})", SavePreset{"Home", {}, std::nullopt}},
        {R"({"command":"save_preset","name":"Home","operating":{},"here":null})", SavePreset{"Home", {}, std::nullopt}},
        {R"(["save_preset","Home",{"station_callsign":"SP1ABC"},true])", SavePreset{"Home", op, true}},
        {R"({"command":"save_equipment_preset","name":"n","operating":{},"hardware":{"rig":{},"rig_launch":[],"rotor":{}}})",
         SaveEquipmentPreset{std::nullopt, "n", {}, {}, std::nullopt}},
        {R"(["save_equipment_preset",null,"n",{},[{"tune":true},[["IC-7300",[true,3073,"/dev/ttyUSB0"]]],[true],null]])",
         SaveEquipmentPreset{std::nullopt, "n", {}, hardware, std::nullopt}},
        {R"({"command":"activate_preset","id":")" ID R"("})", ActivatePreset{kId}},
        {R"({"command":"delete_preset","id":")" ID R"("})", DeletePreset{kId}},
        {R"(["update_preset",")" ID R"(","n",{}])", UpdatePreset{kId, "n", {}, std::nullopt}},
        {R"({"command":"update_preset","id":")" ID R"(","name":"n","operating":{},"here":false})",
         UpdatePreset{kId, "n", {}, false}},
        {R"({"command":"set_operating","operating":{"station_callsign":"SP1ABC"}})", SetOperating{op}},
        {R"(["log_entry",")" ID R"(",{"call":"DL1A"}])", LogEntry{kId, entry, std::nullopt, std::nullopt, false}},
        {R"({"command":"log_entry","id":")" ID R"(","entry":{},"expected_operating":{"station_callsign":"SP1ABC"}})",
         LogEntry{kId, {}, op, std::nullopt, false}},
        {R"({"command":"log_entry","id":")" ID
         R"(","entry":{},"station":{"operating":{"station_callsign":"SP1ABC"},"activity":{"id":")" ID
         R"(","name":"Park"}},"radio_split":true})",
         LogEntry{kId, {}, std::nullopt, EnteredStation{op, model::Activity{kId, "Park"}}, true}},
    });
}

// Expected values with many members are built first and changed member by member; what is not set
// here must come out of the reader as the default.
TEST(RequestForms, ContactsRowsAndExports) {
    // Matches the array filter `["SP",true]`: the first position is query, the second only_new,
    // and the rest of the filter is left out.
    LogFilter sp;
    sp.query = "SP";
    sp.only_new = true;
    // The shortest accepted rows request: page, sort and limit are given, and the other members
    // stay at their defaults.
    Rows rows60;
    rows60.page = RowsPage::active;
    rows60.sort = RowsSort::time;
    rows60.limit = 60;
    // Starts as a copy of rows60, so a member that the second row sets in its JSON must be changed
    // here as well. The grid keeps its outer spaces, and a limit of 5000 is taken as given.
    Rows trash = rows60;
    trash.page = RowsPage::trash;
    trash.sort = RowsSort::band;
    trash.descending = true;
    trash.offset = 3;
    trash.limit = 5000;
    trash.grid = " jo ";
    trash.ids = {kId};
    // Options with only pad and spaced changed, as in the JSON object `{"pad":3,"spaced":true}` of
    // the array row.
    cabrillo::CabrilloOptions padded;
    padded.pad = 3;
    padded.spaced = true;
    // The JSON also gives an empty `operator`, which must equal the default left in this value.
    model::Qso qso;
    qso.station_callsign = "A";
    qso.call = "B";
    qso.start_utc = "T";
    qso.band = "20m";
    qso.mode = "CW";
    // An enum value may be written as a text or as an object with one null member, so
    // `{"trash":null}` is the page trash. Lists are kept as given: purge_contacts with one id
    // twice holds it twice, and so do repeated channels. A selection is either `ids` or `filter`,
    // and both may be empty. Dates and paths are plain text here, so "d" and an empty path are
    // read. A null count equals a count left out.
    check_forms({
        {R"({"command":"rows","page":"active","sort":"time","limit":60})", rows60},
        {R"({"command":"rows","page":{"trash":null},"sort":"band","limit":5000,"descending":true,"offset":3,"grid":" jo ","ids":[")" ID
         R"("]})",
         trash},
        {R"({"command":"cabrillo","contest":"SP-DX","start":"2024-04-06T15:00:00Z"})",
         Cabrillo{"SP-DX", "2024-04-06T15:00:00Z", {}, std::nullopt}},
        {R"(["cabrillo","c","s",{"pad":3,"spaced":true},"/tmp/x.log"])", Cabrillo{"c", "s", padded, "/tmp/x.log"}},
        {R"({"command":"adif_file_name"})", AdifFileName{}},
        {R"({"command":"adif_file_name","count":null})", AdifFileName{}},
        {R"(["adif_file_name",12])", AdifFileName{12}},
        {R"({"command":"statistics"})", Statistics{}},
        {R"({"command":"statistics","filter":{}})", Statistics{}},
        {R"(["statistics"])", Statistics{}},
        {R"({"command":"map_rows","filter":["SP",true]})", MapRows{sp}},
        {R"({"command":"prepare_export","source":{"kind":"yaml","text":"t"},"recipe":"adif","selection":{}})",
         PrepareExport{{value(R"({"kind":"yaml","text":"t"})")}, "adif", {value("{}")}}},
        {R"({"command":"save","qso":{"station_callsign":"A","call":"B","operator":"","start_utc":"T","band":"20m","mode":"CW"},"expected_heads":[],"restore":false})",
         Save{std::nullopt, qso, {}, false}},
        {R"(["delete",")" ID R"(",["h1","h2"]])", Delete{kId, {"h1", "h2"}}},
        {R"({"command":"purge","id":")" ID R"(","expected_heads":[]})", Purge{kId, {}}},
        {R"({"command":"history","id":")" ID R"("})", History{kId}},
        {R"({"command":"restore_contacts","ids":[]})", RestoreContacts{}},
        {R"({"command":"purge_contacts","ids":[")" ID R"(",")" ID R"("]})", PurgeContacts{{kId, kId}}},
        {R"(["assign_activity",{"ids":[]},null])", AssignActivity{{SelectedIds{}}, std::nullopt, false}},
        {R"({"command":"assign_activity","selection":{"filter":{}},"activity":")" ID R"(","dry_run":true})",
         AssignActivity{{SelectedByFilter{}}, kId, true}},
        {R"({"command":"trash_contacts","selection":{"ids":[")" ID R"("]}})", TrashContacts{{SelectedIds{{kId}}}}},
        {R"({"command":"export_adif","path":""})", ExportAdif{"", {}, {}}},
        {R"(["export_adif","/tmp/a.adi"])", ExportAdif{"/tmp/a.adi", {}, {}}},
        {R"({"command":"import_adif","path":"t"})", ImportAdif{"t", "", false, "", std::nullopt}},
        {R"(["import_adif","t","SP1ABC",true,"windows-1250",")" ID R"("])",
         ImportAdif{"t", "SP1ABC", true, "windows-1250", kId}},
        {R"({"command":"mark_confirmation","selection":{"ids":[]},"channels":["card_sent","card_sent"],"date":"2024-05-01"})",
         MarkConfirmation{
             {SelectedIds{}}, {MarkChannel::card_sent, MarkChannel::card_sent}, "2024-05-01", std::nullopt, false}},
        {R"(["mark_confirmation",{"ids":[]},[],"d","direct"])",
         MarkConfirmation{{SelectedIds{}}, {}, "d", QslRoute::direct, false}},
        {R"({"command":"publish_export","preview":")" ID R"(","directory":"/tmp/p"})", PublishExport{kId, "/tmp/p"}},
    });
}

// A rows request holds the filter members beside its own page, sort, limit, descending and offset,
// which makes the 15 fields named in the bare form. filter_of must gather the other ten into a
// LogFilter. A member added to the filter has to be added to this text and to the expected value.
TEST(RequestForms, RowsCarryTheListFilter) {
    const Request r = read(
        R"({"command":"rows","page":"active","sort":"time","limit":1,"query":"q","only_new":true,"unconfirmed":true,"confirmed":true,"bands":["20m"],"modes":["CW"],"activities":[""],"grid":" jo ","ids":[")" ID
        R"("],"day":"2024-01-01"})");
    // Positional, so it follows the declaration order of LogFilter. Each flag is true and each
    // text or list is filled, so a member dropped on the way shows as a difference. The activity
    // list holds one empty text, which is not the same as an empty list.
    const LogFilter expected{"q", true, true, true, {"20m"}, {"CW"}, {""}, " jo ", {kId}, "2024-01-01"};
    EXPECT_TRUE(filter_of(get<Rows>(r)) == expected);
}

// Passphrases, program texts and digests are taken as they come: "short" and an empty text are
// both read. Rules about their content are not applied at this step, and a row here says nothing
// about whether the request would later succeed.
TEST(RequestForms, BackupsProgramsAndCatalogs) {
    // A repeated member keeps its last value, so inspect_recovery with path x and then y holds y.
    // For set_backup_folder an empty text is a value, while null gives no folder; the array form
    // has to write that null. completion_entries leaves out two members in the object row, which
    // become an empty text and 0, while the array row must fill them to reach the limit in last
    // place. The picks of apply_notes are pairs of an id and a text.
    check_forms({
        {R"({"command":"export_recovery","path":"/tmp/kit","passphrase":"short"})",
         ExportRecovery{"/tmp/kit", secret("short")}},
        {R"({"command":"inspect_recovery","path":"x","path":"y"})", InspectRecovery{"y"}},
        {R"({"command":"restore_recovery","path":"t","passphrase":"p","name":"PC"})",
         RestoreRecovery{"t", secret("p"), "PC", std::nullopt}},
        {R"({"command":"restore_recovery","path":"t","passphrase":"p","name":"PC","backup":"b"})",
         RestoreRecovery{"t", secret("p"), "PC", "b"}},
        {R"({"command":"set_backup_folder","folder":""})", SetBackupFolder{""}},
        {R"(["set_backup_folder",null])", SetBackupFolder{}},
        {R"({"command":"check_backup","collection":")" ID R"("})", CheckBackup{kId}},
        {R"({"command":"find_backups","folder":"t"})", FindBackups{"t"}},
        {R"({"command":"sign_program","text":""})", SignProgram{""}},
        {R"({"command":"preview_program","text":"t","station_callsign":" sp1abc "})", PreviewProgram{"t", " sp1abc "}},
        {R"(["install_program","t",""])", InstallProgram{"t", ""}},
        {R"({"command":"evaluate_program","digest":"d","station_callsign":"SP1ABC"})", EvaluateProgram{"d", "SP1ABC"}},
        {R"({"command":"completion_entries","digest":"d","station_callsign":"","missing":true,"limit":5000})",
         CompletionEntries{"d", "", true, "", 0, 5000}},
        {R"(["completion_entries","d","",false,"pga",10,20])", CompletionEntries{"d", "", false, "pga", 10, 20}},
        {R"({"command":"remove_program","digest":"d","station_callsign":""})", RemoveProgram{"d", ""}},
        {R"(["set_program_active","d","SP1ABC",true])", SetProgramActive{"d", "SP1ABC", true}},
        {R"({"command":"published_programs"})", PublishedPrograms{false}},
        {R"(["published_programs",true])", PublishedPrograms{true}},
        {R"({"command":"add_published_program","file":"pga.yaml"})", AddPublishedProgram{"pga.yaml"}},
        {R"({"command":"add_published_catalog","file":"pga.json"})", AddPublishedCatalog{"pga.json"}},
        {R"({"command":"install_catalog","text":"t"})", InstallCatalog{"t"}},
        {R"({"command":"remove_catalog","program":"PGA"})", RemoveCatalog{"PGA"}},
        {R"({"command":"scan_notes","program":"PGA"})", ScanNotes{"PGA"}},
        {R"({"command":"apply_notes","program":"PGA","picks":[[")" ID R"(","KR01"]]})",
         ApplyNotes{"PGA", {{kId, "KR01"}}}},
    });
}

// Mostly short service requests; the rows of interest are those with optional selections and
// nested lists, where leaving something out, null and an empty list are different inputs.
TEST(RequestForms, ServicesAndQslFiles) {
    // qrz_waiting is read without a selection and with one that holds no ids; the second is
    // expected as a ContactSelection of its own. For lotw_sending a null selection equals none. To
    // give qrz_import_missing its second member as an array, the first must be written as null.
    // The `locations` object becomes one map entry for each member, and an element of `selected`
    // is itself an array of a text, an id and a list.
    check_forms({
        {R"({"command":"clear_qrz","call":"SP1ABC"})", ClearQrz{"SP1ABC"}},
        {R"(["qrz_waiting"])", QrzWaiting{}},
        {R"({"command":"qrz_waiting","selection":{"ids":[]}})", QrzWaiting{ContactSelection{SelectedIds{}}}},
        {R"({"command":"qrz_confirm","ids":[],"upload":true})", QrzConfirm{{}, true}},
        {R"({"command":"review","service":"lotw"})", Review{"lotw"}},
        {R"({"command":"qrz_send_missing","ids":[")" ID R"("]})", QrzSendMissing{{kId}}},
        {R"({"command":"qrz_import_missing"})", QrzImportMissing{}},
        {R"(["qrz_import_missing",null,["near","same_day"]])", QrzImportMissing{std::nullopt, {"near", "same_day"}}},
        {R"({"command":"qrz_trash_spares","groups":[[")" ID R"("]]})", QrzTrashSpares{{{kId}}}},
        {R"({"command":"eqsl_send"})", EqslSend{}},
        {R"({"command":"set_lotw","user":"u","password":"p"})", SetLotw{"u", secret("p")}},
        {R"({"command":"clear_lotw","user":"u"})", ClearLotw{"u"}},
        {R"({"command":"lotw_receive"})", LotwReceive{false}},
        {R"(["lotw_receive",true])", LotwReceive{true}},
        {R"({"command":"lotw_sending","selection":null})", LotwSending{}},
        {R"({"command":"set_tqsl","path":""})", SetTqsl{""}},
        {R"({"command":"lotw_send","locations":{"SP1ABC":"Home"}})", LotwSend{{{"SP1ABC", "Home"}}, std::nullopt}},
        {R"({"command":"export_qsl","ids":[")" ID R"("],"path":"/tmp/a.qsl"})", ExportQsl{{kId}, "/tmp/a.qsl"}},
        {R"({"command":"qsl_file_name","ids":[]})", QslFileName{}},
        {R"(["export_qsl_folder",[],"/tmp"])", ExportQslFolder{{}, "/tmp"}},
        {R"({"command":"preview_qsl","text":""})", PreviewQsl{""}},
        {R"({"command":"accept_qsl","text":"t","selected":[["d",")" ID R"(",["h"]]],"recognize":false})",
         AcceptQsl{"t", {{"d", kId, {"h"}}}, false}},
        {R"({"command":"check_update"})", CheckUpdate{false}},
        {R"({"command":"set_update_check","enabled":true})", SetUpdateCheck{true}},
    });
}

// Checks the requests about other devices and the network, and the records sent for marks. Values
// that look wrong for later use are still read: port 0, an empty address and a ticket of `{}` all
// pass.
TEST(RequestForms, DevicesNetworkAndContext) {
    // Sync preferences read as a member follow the defaults of the stored text: `[false,true]`
    // gives lan true, internet false, 300 seconds and version 0. A pairing code is text, so the
    // leading zeros of 00012345 stay. The draft's `fields` object gives `A` twice and holds only
    // the later value, 2. In spot_marks one list mixes both forms: the object has only a call, and
    // the array fills band, mode, frequency and references by position.
    check_forms({
        {R"(["init","PC",false])", Init{"PC", false, std::nullopt, false}},
        {R"({"command":"init","name":"PC","join_device":false,"logbook":"Log","listener":true})",
         Init{"PC", false, "Log", true}},
        {R"({"command":"revoke","device":")" ID R"(","name":" PC "})", Revoke{kId, " PC "}},
        {R"({"command":"hide_device","device":")" ID R"("})", HideDevice{kId}},
        {R"({"command":"unhide_device","device":")" ID R"("})", UnhideDevice{kId}},
        {R"({"command":"join","ticket":"{}","fingerprint":" f "})", Join{"{}", " f "}},
        {R"({"command":"remember","device":")" ID R"(","address":""})", Remember{kId, ""}},
        {R"({"command":"set_sync_preferences","preferences":{}})", SetSyncPreferences{}},
        {R"({"command":"set_sync_preferences","preferences":[false,true]})",
         SetSyncPreferences{{false, true, true, false, 300, 0}}},
        {R"({"command":"network","lan":false,"internet":true})", Network{false, true}},
        {R"({"command":"listen","port":0})", Listen{0}},
        {R"(["invite"])", Invite{}},
        {R"({"command":"invite","address":"192.168.1.20:7355"})", Invite{"192.168.1.20:7355"}},
        {R"({"command":"discovery","enabled":true})", Discovery{true}},
        {R"({"command":"relay","url":null})", Relay{}},
        {R"({"command":"answer_pairing","accept":true})", AnswerPairing{true}},
        {R"({"command":"request_pairing","address":"a","code":"00012345"})", RequestPairing{"a", "00012345"}},
        {R"({"command":"rename_logbook","name":"Log"})", RenameLogbook{"Log"}},
        {R"({"command":"rename_device","name":"PC"})", RenameDevice{"PC"}},
        {R"({"command":"contact_history","call":"SP1ABC"})", ContactHistory{"SP1ABC", "", "", ""}},
        {R"(["reference_marks",[{"program":"POTA","code":"SP-0001","side":"remote"}],[]])",
         ReferenceMarks{{{"POTA", "SP-0001", model::Side::remote}}, {}, std::nullopt}},
        {R"({"command":"reference_marks","references":[],"own":[],"draft":{"fields":{"A":"1","A":"2"}}})",
         ReferenceMarks{{}, {}, MarkDraft{"", "", "", "", "", "", "", {{"A", "2"}}}}},
        {R"({"command":"spot_marks","spots":[{"call":"A"},["B","20m","FT8",14074000,[["POTA","x"]]]]})",
         SpotMarks{
             {SpotProbe{"A", "", "", std::nullopt, {}}, SpotProbe{"B", "20m", "FT8", 14074000, {{"POTA", "x"}}}}}},
    });
}

// Covers the control requests for rig and rotor, whose settings are nested records with many
// optional members. An empty array is enough for rotor preferences, where every member then keeps
// its default.
TEST(RequestForms, RadioAndRotorControl) {
    using model::HamlibTool;
    using model::rotor::RotorConnection;
    // One entry in `radios` with its own name, host and port, apart from the host set on the
    // preferences themselves; the two hosts differ so that a mix-up would show.
    model::rig::Preferences rig;
    rig.host = "10.0.0.2";
    rig.radios = {{"IC-7300", "10.0.0.3", 4534}};
    rig.tune = true;
    // min_az may be negative, and the antenna list holds the same name twice to show that reading
    // does not remove duplicates.
    model::rotor::Preferences rotor;
    rotor.connection = RotorConnection::external;
    rotor.min_az = -180;
    rotor.antennas = {"Yagi", "Yagi"};
    // Shared by two rows: rig_test writes it as an object and configure_rotor as `[true,1,""]`.
    // Both leave out the speed, which must read as 0.
    const model::Launch launch{true, 1, "", 0};
    // rotor_options tells "not given" from "given as false": the array row starts with false, the
    // object row leaves that member empty. Its parking record is read as `{"on_exit":true}`
    // without a position and as `[180,false]` with one. The rotor limits 0 and 450 are values,
    // while the external connection leaves them and the launch unset. A bearing may be a whole
    // number, 7 reading as 7.0, and -400.5 is accepted, so reading sets no limit to one turn.
    check_forms({
        {R"({"command":"wsjtx","preferences":{}})", Wsjtx{}},
        {R"({"command":"wsjtx","preferences":[true,80]})", Wsjtx{{true, 80, ""}}},
        {R"({"command":"rig","preferences":{"host":"10.0.0.2","radios":[{"name":"IC-7300","host":"10.0.0.3","port":4534}],"tune":true}})",
         Rig{rig}},
        {R"(["hamlib_launch","rig","",null])", HamlibLaunch{HamlibTool::rig, "", std::nullopt}},
        {R"({"command":"hamlib_launch","tool":{"rotor":null}})", HamlibLaunch{HamlibTool::rotor, "", std::nullopt}},
        {R"({"command":"hamlib_launch","tool":"rig","radio":" IC-7300 ","launch":{"enabled":false,"model":3073,"device":"/dev/ttyUSB0","speed":19200}})",
         HamlibLaunch{HamlibTool::rig, " IC-7300 ", model::Launch{false, 3073, "/dev/ttyUSB0", 19200}}},
        {R"({"command":"hamlib_models","tool":"rotor"})", HamlibModels{HamlibTool::rotor}},
        {R"({"command":"hamlib_folder"})", HamlibFolder{}},
        {R"({"command":"rig_test","launch":{"enabled":true,"model":1,"device":""}})", RigTest{launch}},
        {R"({"command":"rig_identify","host":" localhost ","port":4532})", RigIdentify{" localhost ", 4532}},
        {R"({"command":"rig_tune"})", RigTune{}},
        {R"(["rig_tune",null,"SSB","USB"])", RigTune{std::nullopt, "SSB", "USB"}},
        {R"({"command":"rotor","preferences":[]})", Rotor{}},
        {R"({"command":"rotor","preferences":{"connection":"external","min_az":-180,"antennas":["Yagi","Yagi"]}})",
         Rotor{rotor}},
        {R"({"command":"configure_rotor","configuration":{"connection":"external","host":"h","port":4533}})",
         ConfigureRotor{{RotorConnection::external, "h", 4533, std::nullopt, std::nullopt, std::nullopt}}},
        {R"(["configure_rotor",["local","127.0.0.1",4533,0,450,[true,1,""]]])",
         ConfigureRotor{{RotorConnection::local, "127.0.0.1", 4533, 0, 450, launch}}},
        {R"({"command":"rotor_options"})", RotorOptions{}},
        {R"(["rotor_options",false,null,["Yagi"]])",
         RotorOptions{false, std::nullopt, std::vector<std::string>{"Yagi"}}},
        {R"({"command":"rotor_options","parking":{"on_exit":true}})",
         RotorOptions{std::nullopt, model::rotor::Parking{std::nullopt, true}, std::nullopt}},
        {R"(["rotor_options",null,[180,false]])",
         RotorOptions{std::nullopt, model::rotor::Parking{180, false}, std::nullopt}},
        {R"({"command":"rotor_identify","host":"h","port":4533})", RotorIdentify{"h", 4533}},
        {R"({"command":"rotor_turn","bearing":7})", RotorTurn{7.0}},
        {R"(["rotor_turn",-400.5])", RotorTurn{-400.5}},
    });
}

}  // namespace
}  // namespace korvale::requests
