// The reading rules every request kind follows, one table per rule: the
// classes of fields in the object and array forms, the order in which
// faults are found, and each kind of value with what it accepts and the
// exact text of each refusal. A representative kind carries each rule.
#include "reading.hpp"

namespace korvale::requests {
namespace {

using namespace testing;

// A macro and not a constant, because the tables splice it between raw string pieces and the
// compiler joins adjacent literals; a variable could not stand there. The piece ending in
// `"id":"`, then ID, then the piece starting with `"}` become one JSON text with the hyphenated id
// in quotes. Some expected messages splice it too, so input and refusal change together. The
// upper-case, unhyphenated and shortened spellings in the UUID table are written out by hand and
// do not follow a change made here.
#define ID "6f1c0a52-3c1b-4c9e-9a53-0d6cbd9e6a11"

// required / optional / defaulted / optional and defaulted to none, each
// absent, null and run out of the array form.
constexpr Row class_rows[] = {
    // required: set_qrz `call`
    {R"({"command":"set_qrz","key":"k"})", "missing field `call`"},
    {R"({"command":"set_qrz","call":null,"key":"k"})", "invalid type: null, expected a string"},
    {R"(["set_qrz"])", "invalid length 0, expected struct variant Request::SetQrz with 2 elements"},
    // optional, the array form still needs it: save `id`, set_backup_folder `folder`
    {R"({"command":"save","qso":["A","B","C","2024-01-01T00:00:00Z",null,"20m","CW","",null],"expected_heads":[],"restore":false})",
     "ok"},
    {R"({"command":"save","id":null,"qso":["A","B","C","2024-01-01T00:00:00Z",null,"20m","CW","",null],"expected_heads":[],"restore":false})",
     "ok"},
    {R"({"command":"set_backup_folder"})", "ok"},
    {R"({"command":"set_backup_folder","folder":null})", "ok"},
    {R"(["set_backup_folder"])", "invalid length 0, expected struct variant Request::SetBackupFolder with 1 element"},
    {R"(["set_backup_folder",null])", "ok"},
    {R"(["assign_activity",{"ids":[]}])",
     "invalid length 1, expected struct variant Request::AssignActivity with 3 elements"},
    {R"(["assign_activity",{"ids":[]},null])", "ok"},
    {R"(["hamlib_launch","rig",""])",
     "invalid length 2, expected struct variant Request::HamlibLaunch with 3 elements"},
    // defaulted: set_eqsl `nickname`, check_update `now`
    {R"({"command":"set_eqsl","user":"u","password":"p"})", "ok"},
    {R"({"command":"set_eqsl","user":"u","password":"p","nickname":null})", "invalid type: null, expected a string"},
    {R"(["set_eqsl","u","p"])", "ok"},
    {R"({"command":"check_update","now":null})", "invalid type: null, expected a boolean"},
    {R"(["check_update"])", "ok"},
    // optional and defaulted to none: clear_lookup `provider`, restore_recovery `backup`
    {R"({"command":"clear_lookup"})", "ok"},
    {R"({"command":"clear_lookup","provider":null})", "ok"},
    {R"(["clear_lookup"])", "ok"},
    {R"(["restore_recovery","t","passphrase","pc"])", "ok"},
    {R"(["restore_recovery","t","passphrase","pc",null])", "ok"},
    // defaulted fields run out, a later required one does not
    {R"(["rows","active","","time"])", "invalid length 5, expected struct variant Request::Rows with 15 elements"},
    {R"(["completion_entries","d","",true])",
     "invalid length 5, expected struct variant Request::CompletionEntries with 6 elements"},
    {R"(["completion_entries","d","",true,"",0,10])", "ok"},
    // surplus elements
    {R"(["statistics",{},{}])", "invalid length 2, expected 1 element in sequence"},
    {R"(["set_program_active","d","",true,1])", "invalid length 4, expected 3 elements in sequence"},
};
// In the array form the command name is element zero and the reported length counts what follows
// it, so a lone `["set_qrz"]` has length 0. When elements run out, the number is the position of
// the first field that has no default: `rows` gets three elements, the fields at positions 3 and 4
// fall back to defaults, and position 5 is refused, hence length 5 and not 3. For surplus elements
// the number is what was given: two for `statistics`, which takes one. An optional field may be
// absent from an object, yet the array must still carry its null.
TEST(RequestRules, FieldClassesInTheObjectAndArrayForms) { check(class_rows); }

// Parsing sorts the members before the request is read, so the order in the text does not matter:
// with `"key":5,"call":6` the refusal names 6, since `call` sorts before `key`. An unknown key
// takes its turn in the same walk. Beside a faulty `call`, the key `a` is met first and reported
// as unknown, while `z` comes too late and the fault of `call` wins. Missing fields are looked for
// once the members are through, which is why `recognize` is refused for its type although other
// fields of `accept_qsl` are absent.
constexpr Row order_rows[] = {
    // Members are met in byte order of their keys: the first faulty one is
    // reported.
    {R"({"command":"set_program_active","digest":5,"station_callsign":"","active":"x"})",
     "invalid type: string \"x\", expected a boolean"},
    {R"({"command":"set_qrz","key":5,"call":6})", "invalid type: integer `6`, expected a string"},
    {R"({"command":"set_qrz","call":5,"a":1})", "unknown field `a`, expected `call` or `key`"},
    {R"({"command":"set_qrz","call":5,"z":1})", "invalid type: integer `5`, expected a string"},
    // Unknown keys before missing fields; missing fields in declaration order.
    {R"({"command":"set_qrz","note":1})", "unknown field `note`, expected `call` or `key`"},
    {R"({"command":"set_program_active","active":true})", "missing field `digest`"},
    {R"({"command":"rows"})", "missing field `page`"},
    {R"({"command":"rows","page":"active"})", "missing field `sort`"},
    {R"({"command":"rows","page":"active","sort":"time"})", "missing field `limit`"},
    {R"({"command":"prepare_export","recipe":"adif"})", "missing field `source`"},
    // A bad element before a surplus of elements.
    {R"(["set_program_active","d",5,true,"x"])", "invalid type: integer `5`, expected a string"},
    // A bad value before a missing field.
    {R"({"command":"accept_qsl","recognize":1})", "invalid type: integer `1`, expected a boolean"},
};
// Reading stops at the first fault, since it throws and `outcome` returns that one message. Only a
// request with more than one fault can therefore show the order.
// `["set_program_active","d",5,true,"x"]` has a number where a text belongs and also four elements
// for three fields; the text fault is the one reported. A change that validates fields in
// declaration order, or counts the elements up front, would still refuse such requests but with
// another message, and this table would catch it.
TEST(RequestRules, FaultsAreFoundInOrder) { check(order_rows); }

// Two wordings are kept apart. "invalid type" means the JSON value is of another kind, "invalid
// value" means an integer that does not fit the field: 65536 for a u16 is a bad value, 4532.0 is a
// bad type although it is whole. The largest count, 18446744073709551615, is 2^64-1. One more no
// longer fits an integer, is parsed as a floating point number and so is refused by type, printed
// as 18446744073709552000.0. The number field takes integers and fractions alike, negative ones
// included.
constexpr Row scalar_rows[] = {
    // text
    {R"({"command":"review","service":""})", "ok"},
    {R"({"command":"review","service":5})", "invalid type: integer `5`, expected a string"},
    {R"({"command":"review","service":["lotw"]})", "invalid type: sequence, expected a string"},
    {R"({"command":"review","service":{}})", "invalid type: map, expected a string"},
    // secrets read as text
    {R"({"command":"set_lotw","user":"u","password":7})", "invalid type: integer `7`, expected a string"},
    // path text
    {R"({"command":"export_qsl","ids":[],"path":""})", "ok"},
    {R"({"command":"export_qsl","ids":[],"path":5})", "invalid type: integer `5`, expected path string"},
    {R"({"command":"export_qsl_folder","ids":[],"directory":null})", "invalid type: null, expected path string"},
    // boolean
    {R"({"command":"answer_pairing","accept":false})", "ok"},
    {R"({"command":"answer_pairing","accept":"true"})", "invalid type: string \"true\", expected a boolean"},
    {R"({"command":"answer_pairing","accept":1})", "invalid type: integer `1`, expected a boolean"},
    {R"({"command":"answer_pairing","accept":null})", "invalid type: null, expected a boolean"},
    // count
    {R"({"command":"adif_file_name","count":18446744073709551615})", "ok"},
    {R"({"command":"adif_file_name","count":-3})", "invalid value: integer `-3`, expected usize"},
    {R"({"command":"adif_file_name","count":2.5})", "invalid type: floating point `2.5`, expected usize"},
    {R"({"command":"adif_file_name","count":5.0})", "invalid type: floating point `5.0`, expected usize"},
    // "-0" has no fraction, so it is the integer 0; "-0.0" is a fraction.
    {R"({"command":"adif_file_name","count":-0})", "ok"},
    {R"({"command":"adif_file_name","count":-0.0})", "invalid type: floating point `-0.0`, expected usize"},
    {R"({"command":"adif_file_name","count":-0e0})", "invalid type: floating point `-0.0`, expected usize"},
    {R"({"command":"adif_file_name","count":18446744073709551616})",
     "invalid type: floating point `18446744073709552000.0`, expected usize"},
    {R"({"command":"adif_file_name","count":"3"})", "invalid type: string \"3\", expected usize"},
    // unsigned 16-bit
    {R"({"command":"listen","port":65535})", "ok"},
    {R"({"command":"listen","port":65536})", "invalid value: integer `65536`, expected u16"},
    {R"({"command":"listen","port":-1})", "invalid value: integer `-1`, expected u16"},
    {R"({"command":"listen","port":4532.0})", "invalid type: floating point `4532.0`, expected u16"},
    {R"({"command":"listen","port":-0})", "ok"},
    {R"({"command":"rig_identify","host":"h","port":1e3})", "invalid type: floating point `1000.0`, expected u16"},
    // unsigned 64-bit
    {R"({"command":"rig_tune","frequency_hz":14074000})", "ok"},
    {R"({"command":"rig_tune","frequency_hz":-5})", "invalid value: integer `-5`, expected u64"},
    {R"({"command":"rig_tune","frequency_hz":-0})", "ok"},
    {R"({"command":"rig_tune","frequency_hz":"7"})", "invalid type: string \"7\", expected u64"},
    // number
    {R"({"command":"rotor_turn","bearing":7})", "ok"},
    {R"({"command":"rotor_turn","bearing":-400.5})", "ok"},
    {R"({"command":"rotor_turn","bearing":"x\"\\\n\t\r\u0000\u007f'"})",
     "invalid type: string \"x\\\"\\\\\\n\\t\\r\\0\\u{7f}'\", expected f64"},
    {R"({"command":"rotor_turn","bearing":null})", "invalid type: null, expected f64"},
    {R"({"command":"rotor_turn","bearing":true})", "invalid type: boolean `true`, expected f64"},
};
TEST(RequestRules, ScalarValues) { check(scalar_rows); }

// Accepted spellings are the hyphenated one in either case, 32 digits without hyphens, the braced
// one and the one behind a lower-case `urn:uuid:`. The two counters in the refusals start
// differently. Characters count from 1, so the `n` that opens `not-a-uuid` is found at 1. Groups
// count from 0, so the last of the five is group 4, here with 11 digits where 12 belong. An empty
// text has no hyphens and is measured against the 32 digits of the simple form.
constexpr Row uuid_rows[] = {
    {R"({"command":"history","id":")" ID R"("})", "ok"},
    {R"({"command":"history","id":"6F1C0A52-3C1B-4C9E-9A53-0D6CBD9E6A11"})", "ok"},
    {R"({"command":"history","id":"6f1c0a523c1b4c9e9a530d6cbd9e6a11"})", "ok"},
    {R"({"command":"history","id":"{)" ID R"(}"})", "ok"},
    {R"({"command":"history","id":"urn:uuid:)" ID R"("})", "ok"},
    {R"({"command":"history","id":5})", "invalid type: integer `5`, expected a formatted UUID string"},
    {R"({"command":"check_backup","collection":null})", "invalid type: null, expected a formatted UUID string"},
    {R"({"command":"history","id":"not-a-uuid"})",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `n` at 1"},
    {R"({"command":"history","id":""})",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 0"},
    {R"({"command":"history","id":"6f1c0a52-3c1b-4c9e-9a53-0d6cbd9e6a1"})",
     "UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
    {R"({"command":"history","id":"URN:UUID:)" ID R"("})",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `U` at 1"},
};
// Two layers can refuse an id. A value that is no text at all is stopped by the type check and
// gets "expected a formatted UUID string"; a text goes on to the UUID parser, whose message
// carries the prefix "UUID parsing failed". The field name appears in neither, so `collection` of
// `check_backup` is worded like `id` of `history`. The same two layers return for ids inside lists
// and pairs, where 5 and `x` are refused in these words.
TEST(RequestRules, UuidTexts) { check(uuid_rows); }

// A fault inside a list surfaces as the element's own message, without an index: `[ID,5]` reports
// the 5 exactly as a lone id field would. Pairs word their two length faults differently. Too few
// elements give "expected a tuple of size 2" with the count found, 0 or 1, while three elements
// give "expected 2 elements in sequence". Empty containers are not interchangeable: `{}` is no
// empty list and `[]` is no empty map. An empty list is accepted, also as an inner group of
// `qrz_trash_spares`.
constexpr Row list_rows[] = {
    // lists
    {R"({"command":"qrz_send_missing","ids":[]})", "ok"},
    {R"({"command":"qrz_send_missing","ids":{}})", "invalid type: map, expected a sequence"},
    {R"({"command":"qrz_send_missing","ids":")" ID R"("})", "invalid type: string \"" ID "\", expected a sequence"},
    {R"({"command":"qrz_send_missing","ids":[")" ID R"(",5]})",
     "invalid type: integer `5`, expected a formatted UUID string"},
    {R"({"command":"purge_contacts","ids":[")" ID R"(","x"]})",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 1"},
    {R"({"command":"qrz_trash_spares","groups":[[")" ID R"("],[]]})", "ok"},
    {R"({"command":"qrz_trash_spares","groups":[")" ID R"("]})",
     "invalid type: string \"" ID "\", expected a sequence"},
    {R"({"command":"rotor_options","antennas":["a",null]})", "invalid type: null, expected a string"},
    // pairs of a UUID and a text
    {R"({"command":"apply_notes","program":"PGA","picks":[[")" ID R"(","SP-0001"]]})", "ok"},
    {R"({"command":"apply_notes","program":"PGA","picks":[[]]})", "invalid length 0, expected a tuple of size 2"},
    {R"({"command":"apply_notes","program":"PGA","picks":[[")" ID R"("]]})",
     "invalid length 1, expected a tuple of size 2"},
    {R"({"command":"apply_notes","program":"PGA","picks":[[")" ID R"(","a","b"]]})",
     "invalid length 3, expected 2 elements in sequence"},
    {R"({"command":"apply_notes","program":"PGA","picks":[[")" ID R"(",5]]})",
     "invalid type: integer `5`, expected a string"},
    {R"({"command":"apply_notes","program":"PGA","picks":[{"a":1}]})", "invalid type: map, expected a tuple of size 2"},
    // objects of texts
    {R"({"command":"lotw_send","locations":{"SP1ABC":"Home","SP1ABC/P":""}})", "ok"},
    {R"({"command":"lotw_send","locations":{"SP1ABC":5}})", "invalid type: integer `5`, expected a string"},
    {R"({"command":"lotw_send","locations":[]})", "invalid type: sequence, expected a map"},
};
// An "ok" means that the shape could be read and says nothing about the contents making sense. An
// empty `ids`, an empty group and an empty location name all pass, and the keys of `locations` are
// free text, here `SP1ABC/P` with an empty value. Handling code must not take a non-empty list for
// granted just because the request was read. The rows that expect a sequence but get one id repeat
// that id in the message, so the refused text is echoed in full.
TEST(RequestRules, ListsPairsAndMaps) { check(list_rows); }

// An enumeration value comes either as its bare name or as an object with the name as its single
// key and an empty content, null or `{}`. Thus `{"qrz":null}` equals `"qrz"`, while `{"qrz":1}`
// and `{"qrz":{"a":1}}` are refused as "expected unit". The number of keys is judged before the
// names, so `{}` and an object with two valid names get the same message. Names are
// case-sensitive. A refusal lists two choices with "or", and three or more after "one of".
constexpr Row enum_rows[] = {
    {R"({"command":"move_lookup","provider":"ham_qth","earlier":true})", "ok"},
    {R"({"command":"move_lookup","provider":{"qrz":null},"earlier":true})", "ok"},
    {R"({"command":"move_lookup","provider":{"qrz":{}},"earlier":true})", "ok"},
    {R"({"command":"move_lookup","provider":"QRZ","earlier":true})",
     "unknown variant `QRZ`, expected `qrz` or `ham_qth`"},
    {R"({"command":"move_lookup","provider":{"qrz":1},"earlier":true})", "invalid type: integer `1`, expected unit"},
    {R"({"command":"move_lookup","provider":{"qrz":{"a":1}},"earlier":true})", "invalid type: map, expected unit"},
    {R"({"command":"move_lookup","provider":{},"earlier":true})", "invalid value: map, expected map with a single key"},
    {R"({"command":"move_lookup","provider":{"qrz":null,"ham_qth":null},"earlier":true})",
     "invalid value: map, expected map with a single key"},
    {R"({"command":"move_lookup","provider":null,"earlier":true})", "invalid type: null, expected string or map"},
    {R"({"command":"move_lookup","provider":["qrz"],"earlier":true})",
     "invalid type: sequence, expected string or map"},
    {R"({"command":"rows","page":"archive","sort":"time","limit":1})",
     "unknown variant `archive`, expected one of `active`, `trash`, `conflicts`"},
    {R"({"command":"rows","page":"active","sort":"date","limit":1})",
     "unknown variant `date`, expected one of `time`, `call`, `band`, `mode`"},
    {R"({"command":"mark_confirmation","selection":{"ids":[]},"channels":["lotw",{"eqsl":null}],"date":"2024-01-01"})",
     "ok"},
    {R"({"command":"mark_confirmation","selection":{"ids":[]},"channels":["qrz"],"date":"2024-01-01"})",
     "unknown variant `qrz`, expected one of `card_received`, `card_sent`, `lotw`, `eqsl`"},
    {R"({"command":"mark_confirmation","selection":{"ids":[]},"channels":"lotw","date":"2024-01-01"})",
     "invalid type: string \"lotw\", expected a sequence"},
    {R"({"command":"mark_confirmation","selection":{"ids":[]},"channels":[],"date":"","via":"post"})",
     "unknown variant `post`, expected `bureau` or `direct`"},
    {R"({"command":"mark_confirmation","selection":{"ids":[]},"channels":[],"date":"","via":null})", "ok"},
};
// A name is valid only within its own enumeration: `qrz` is a lookup provider but no confirmation
// channel. In a list each element chooses its form by itself, so `["lotw",{"eqsl":null}]` mixes
// both. Null depends on the field and not on the enumeration: the optional `via` takes it, whereas
// for the required `provider` null reaches the enumeration reader and is refused as neither string
// nor map. The row with `via` "post" gets that far because the empty `date`, met earlier in key
// order, passes as plain text.
TEST(RequestRules, Enumerations) { check(enum_rows); }

// A selection is an enumeration whose variants carry content, so a bare name cannot be enough. The
// name is looked up first: `"all"` is an unknown variant, while `"ids"` is known and then refused
// as "unit variant, expected newtype variant". Giving `ids` and `filter` together is refused and
// not combined, since the object must have a single key. `{"filter":{}}` is accepted because no
// filter field is required, whereas `{"filter":null}` is refused: null does not stand for an empty
// filter.
constexpr Row selection_rows[] = {
    {R"({"command":"trash_contacts","selection":{"ids":[")" ID R"("]}})", "ok"},
    {R"({"command":"trash_contacts","selection":{"ids":[]}})", "ok"},
    {R"({"command":"trash_contacts","selection":{"filter":{}}})", "ok"},
    {R"({"command":"trash_contacts","selection":{"ids":[],"filter":{}}})",
     "invalid value: map, expected map with a single key"},
    {R"({"command":"trash_contacts","selection":{}})", "invalid value: map, expected map with a single key"},
    {R"({"command":"trash_contacts","selection":{"query":"x"}})",
     "unknown variant `query`, expected `ids` or `filter`"},
    {R"({"command":"trash_contacts","selection":"ids"})", "invalid type: unit variant, expected newtype variant"},
    {R"({"command":"trash_contacts","selection":"all"})", "unknown variant `all`, expected `ids` or `filter`"},
    {R"({"command":"trash_contacts","selection":null})", "invalid type: null, expected string or map"},
    {R"({"command":"trash_contacts","selection":[]})", "invalid type: sequence, expected string or map"},
    {R"({"command":"trash_contacts","selection":{"ids":{}}})", "invalid type: map, expected a sequence"},
    {R"({"command":"trash_contacts","selection":{"ids":null}})", "invalid type: null, expected a sequence"},
    {R"({"command":"trash_contacts","selection":{"filter":null}})", "invalid type: null, expected struct LogFilter"},
    {R"({"command":"trash_contacts","selection":{"filter":{"Query":""}}})",
     "unknown field `Query`, expected one of `query`, `only_new`, `unconfirmed`, `confirmed`, `bands`, `modes`, `activities`, `grid`, `ids`, `day`"},
    {R"({"command":"trash_contacts","activity":null,"selection":{"ids":[]}})",
     "unknown field `activity`, expected `selection`"},
    // optional selections
    {R"({"command":"eqsl_send","selection":null})", "ok"},
    {R"(["eqsl_send"])", "ok"},
    {R"({"command":"qrz_waiting","selection":5})", "invalid type: integer `5`, expected string or map"},
    // the list filter
    {R"({"command":"map_rows","filter":{"grid":null}})", "invalid type: null, expected a string"},
    {R"({"command":"map_rows","filter":{"bands":"20m"}})", "invalid type: string \"20m\", expected a sequence"},
    {R"({"command":"map_rows","filter":null})", "invalid type: null, expected struct LogFilter"},
    {R"({"command":"map_rows","filter":"x"})", "invalid type: string \"x\", expected struct LogFilter"},
    {R"({"command":"map_rows","filter":["SP",true]})", "ok"},
    {R"({"command":"map_rows","filter":["",false,false,false,[],[],[],"",[],"",1]})",
     "invalid length 11, expected 10 elements in sequence"},
    {R"({"command":"statistics","query":"SP"})", "unknown field `query`, expected `filter`"},
};
// The filter fields are defaulted and not optional, so they may be left out but not set to null,
// as the `grid` row shows. The array form follows from that: `["SP",true]` fills the first two
// fields and the rest take defaults, while eleven elements exceed the ten fields. An unknown key
// is answered with the names of the level it was found at: `Query` inside a filter lists the
// filter's fields, but `query` placed beside `filter` in `statistics` lists just `filter`. For
// `eqsl_send` a null or missing selection is accepted.
TEST(RequestRules, ContactSelectionsAndFilters) { check(selection_rows); }

// Records of other subsystems are read by their own readers; those read
// when the request is handled are held after the shape check their readers
// make first.
constexpr Row record_rows[] = {
    // contacts, entries, station settings
    {R"({"command":"save","qso":null,"expected_heads":[],"restore":false})", "invalid type: null, expected struct Qso"},
    {R"({"command":"save","qso":{"call":"B"},"expected_heads":[],"restore":false})",
     "missing field `station_callsign`"},
    {R"({"command":"save","qso":{"station_callsign":"A","call":"B","operator":"","start_utc":"","band":"","mode":"","frequency_hz":null,"x":1},"expected_heads":[],"restore":false})",
     "unknown field `x`, expected one of `station_callsign`, `call`, `operator`, `start_utc`, `end_utc`, `band`, `mode`, `submode`, `frequency_hz`, `rst_sent`, `rst_rcvd`, `gridsquare`, `my_gridsquare`, `references`, `comment`, `fields`"},
    {R"({"command":"save","qso":["A","B","C","D",null,"E","F","","",null,"","","","",[],"",{},1],"expected_heads":[],"restore":false})",
     "invalid type: string \"\", expected u64"},
    {R"({"command":"save","qso":["A","B","C","D",null,"E","F","",null,"","","","",[],"",{},1],"expected_heads":[],"restore":false})",
     "invalid length 17, expected 16 elements in sequence"},
    {R"({"command":"save","qso":["A","B","C","D",null,"E","F","",null,"","","","",[{"program":"POTA","code":"x","side":{"local":{}}}],"",{}],"expected_heads":[],"restore":false})",
     "ok"},
    {R"({"command":"log_entry","id":")" ID R"(","entry":null})", "invalid type: null, expected struct Entry"},
    {R"({"command":"log_entry","id":")" ID R"(","entry":{},"expected_operating":null})", "ok"},
    {R"({"command":"log_entry","id":")" ID R"(","entry":{},"expected_operating":5})",
     "invalid type: integer `5`, expected struct Operating"},
    {R"({"command":"set_operating","operating":{}})", "ok"},
    {R"({"command":"set_operating","operating":{"serial":-1}})", "invalid value: integer `-1`, expected u32"},
    {R"({"command":"update_preset","id":")" ID R"(","name":"","operating":{},"hardware":{}})",
     "unknown field `hardware`, expected one of `id`, `name`, `operating`, `here`"},
    // radio and rotor settings and control
    {R"({"command":"save_equipment_preset","id":null,"name":"n","operating":{},"hardware":false})",
     "invalid type: boolean `false`, expected struct Hardware"},
    {R"({"command":"save_equipment_preset","name":"n","operating":{},"hardware":{}})", "missing field `rig`"},
    {R"({"command":"save_equipment_preset","name":"n","operating":{},"hardware":{"rig":{},"rig_launch":[{"radio":"A"}],"rotor":{}}})",
     "missing field `launch`"},
    {R"({"command":"hamlib_models","tool":5})", "invalid type: integer `5`, expected string or map"},
    {R"({"command":"hamlib_models","tool":"Rig"})", "unknown variant `Rig`, expected `rig` or `rotor`"},
    {R"({"command":"hamlib_launch","tool":{"rotor":1}})", "invalid type: integer `1`, expected unit"},
    {R"({"command":"hamlib_launch","tool":"rig","radio":null})", "invalid type: null, expected a string"},
    {R"({"command":"rig_test","launch":null})", "invalid type: null, expected struct Launch"},
    {R"({"command":"rig_test","launch":{"enabled":true,"model":1}})", "missing field `device`"},
    {R"({"command":"rig_test","launch":{"enabled":true,"model":-3,"device":""}})",
     "invalid value: integer `-3`, expected u32"},
    {R"({"command":"wsjtx","preferences":7})", "invalid type: integer `7`, expected struct Preferences"},
    {R"({"command":"wsjtx","preferences":{"port":70000}})", "invalid value: integer `70000`, expected u16"},
    {R"({"command":"rig","preferences":null})", "invalid type: null, expected struct Preferences"},
    {R"({"command":"rig","preferences":{"x":1}})",
     "unknown field `x`, expected one of `enabled`, `host`, `port`, `radios`, `tune`"},
    {R"({"command":"rotor","preferences":{"min_az":40000}})", "invalid value: integer `40000`, expected i16"},
    {R"({"command":"rotor","preferences":{"antennas":"Yagi"}})", "invalid type: string \"Yagi\", expected a sequence"},
    {R"({"command":"configure_rotor","configuration":[]})",
     "invalid length 0, expected struct Configuration with 6 elements"},
    {R"({"command":"configure_rotor","configuration":{"connection":"external"}})", "missing field `host`"},
    {R"({"command":"configure_rotor","configuration":{"connection":"remote","host":"h","port":1}})",
     "unknown variant `remote`, expected `local` or `external`"},
    {R"({"command":"rotor_options","parking":"x"})", "invalid type: string \"x\", expected struct Parking"},
    {R"({"command":"rotor_options","parking":{"azimuth":-1,"on_exit":false}})",
     "invalid value: integer `-1`, expected u16"},
    // argument records
    {R"({"command":"set_sync_preferences","preferences":{}})", "ok"},
    {R"({"command":"set_sync_preferences","preferences":null})", "invalid type: null, expected struct SyncPreferences"},
    {R"({"command":"set_sync_preferences","preferences":{"version":256}})",
     "invalid value: integer `256`, expected u8"},
    {R"({"command":"set_sync_preferences","preferences":{"retry_seconds":300.0}})",
     "invalid type: floating point `300.0`, expected u64"},
    {R"({"command":"set_sync_preferences","preferences":[true,false,true,false,300,1,9]})",
     "invalid length 7, expected 6 elements in sequence"},
    {R"({"command":"spot_marks","spots":[{"band":"20m"}]})", "missing field `call`"},
    {R"({"command":"spot_marks","spots":[[]]})", "invalid length 0, expected struct SpotProbe with 5 elements"},
    {R"({"command":"spot_marks","spots":[{"call":"A","references":[{"program":"POTA"}]}]})", "missing field `code`"},
    {R"({"command":"spot_marks","spots":[{"call":"A","references":[["POTA"]]}]})",
     "invalid length 1, expected struct SpotProbeReference with 2 elements"},
    {R"({"command":"spot_marks","spots":[{"call":"A","frequency_hz":-1}]})",
     "invalid value: integer `-1`, expected u64"},
    {R"({"command":"spot_marks","spots":{}})", "invalid type: map, expected a sequence"},
    {R"({"command":"reference_marks","references":[],"own":[],"draft":5})",
     "invalid type: integer `5`, expected struct Draft"},
    {R"({"command":"reference_marks","references":[],"own":[],"draft":{"DXCC":"1"}})",
     "unknown field `DXCC`, expected one of `call`, `band`, `mode`, `gridsquare`, `dxcc`, `cqz`, `state`, `fields`"},
    {R"({"command":"reference_marks","references":[{"program":"POTA","code":"x"}],"own":[]})", "missing field `side`"},
    {R"({"command":"accept_qsl","text":"","selected":[{"digest":"d","qso":")" ID R"("}],"recognize":true})",
     "missing field `expected_heads`"},
    {R"({"command":"accept_qsl","text":"","selected":[{"digest":"d","qso":5,"expected_heads":[]}],"recognize":true})",
     "invalid type: integer `5`, expected a formatted UUID string"},
    {R"({"command":"accept_qsl","text":"","selected":[["d",")" ID R"("]],"recognize":true})",
     "invalid length 2, expected struct Selection with 3 elements"},
    {R"({"command":"accept_qsl","text":"","selected":["d"],"recognize":true})",
     "invalid type: string \"d\", expected struct Selection"},
    {R"({"command":"cabrillo","contest":"c","start":"s","options":null})",
     "invalid type: null, expected struct Options"},
    {R"({"command":"cabrillo","contest":"c","start":"s","options":{"pad":256}})",
     "invalid value: integer `256`, expected u8"},
    {R"({"command":"cabrillo","contest":"c","start":"s","options":["","","","","","","","","","","",false,false,false,false,0,false,1]})",
     "invalid length 18, expected 17 elements in sequence"},
    // held for now
    {R"({"command":"confirm_match","claim":")" ID R"(","peer_claim":"p","accepted":null})",
     "invalid type: null, expected struct Divergence"},
    {R"({"command":"prepare_export","source":"yaml","recipe":"r","selection":{}})",
     "invalid type: string \"yaml\", expected internally tagged enum RuleSource"},
    {R"({"command":"prepare_export","source":{"kind":"yaml","text":""},"recipe":"r","selection":5})",
     "invalid type: integer `5`, expected struct Selection"},
};
// Array rows depend on position. In the first `save` array the ninth element is an empty text
// where `frequency_hz` belongs, hence "expected u64"; the next row has one empty text fewer, so
// null lands there and the 17 elements are refused instead. Different records can share a name in
// the message, such as `struct Preferences` for `wsjtx` and `rig`, so the text alone does not tell
// which reader refused. In the last row `selection` sorts before `source`, so its 5 is reported
// and the kind "yaml" is not judged.
TEST(RequestRules, RecordsOfOtherSubsystems) { check(record_rows); }

}  // namespace
}  // namespace korvale::requests
