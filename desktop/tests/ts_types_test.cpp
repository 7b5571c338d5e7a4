// The TypeScript declarations walked from field tables: a table of small
// records and the text each gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "support/error_of.hpp"
#include "ts_declarations.hpp"

namespace korvale::ts_sample {

// A type with a codec of its own, written as text.
struct Grid {
    // The field name must not show up in a declaration: the codec writes the locator alone, so a
    // Grid is declared as string.
    std::string locator;
};
// A type with a codec whose encode gives a view.
struct Secret {
    std::string text;
};
// A field's own codec: a count written as text.
struct CountText {
    using Wire = std::string;
    // The result does not depend on the text. These tests compare declared types and decode no
    // values.
    static std::expected<std::uint32_t, std::string> decode(std::string&&) { return 0u; }
    static std::string encode(const std::uint32_t& n) { return std::to_string(n); }
};

}  // namespace korvale::ts_sample

namespace korvale::json {
// The codec's Wire type decides the declaration, so Grid needs no record description and gets no
// interface of its own.
template <>
struct Codec<ts_sample::Grid> {
    using Wire = std::string;
    static std::expected<ts_sample::Grid, std::string> decode(std::string&& s) { return ts_sample::Grid{s}; }
    static std::string encode(const ts_sample::Grid& g) { return g.locator; }
};
template <>
struct Codec<ts_sample::Secret> {
    using Wire = std::string;
    static std::expected<ts_sample::Secret, std::string> decode(std::string&& s) { return ts_sample::Secret{s}; }
    // The view points into the Secret and is valid only while that object lives. The return type
    // differs from Wire, yet the field must still be declared as string.
    static std::string_view encode(const ts_sample::Secret& s) { return s.text; }
};
}  // namespace korvale::json

namespace korvale::ts_sample {

// The enumerator dark_blue is written as "dark.blue", which shows that the literals come from the
// table below and not from the C++ names.
enum class Colour : std::uint8_t { red, dark_blue };
constexpr auto json_enum(json::type_t<Colour>) {
    return json::enumeration<Colour>({{Colour::red, "red"}, {Colour::dark_blue, "dark.blue"}});
}

// Every integer and floating-point width here becomes number, the 64-bit one included. The
// identifier becomes string and a free JSON value becomes unknown.
struct Scalars {
    std::string text;
    bool flag = false;
    std::uint8_t small = 0;
    std::int64_t large = 0;
    double ratio = 0;
    float part = 0;
    Uuid id;
    json::Value any;
    // An enumeration is referred to by name, and its own declaration follows the record that
    // mentioned it.
    Colour colour = Colour::red;
};
constexpr auto json_record(json::type_t<Scalars>) {
    return json::record<Scalars>("Scalars", json::field("text", &Scalars::text), json::field("flag", &Scalars::flag),
                                 json::field("small", &Scalars::small), json::field("large", &Scalars::large),
                                 json::field("ratio", &Scalars::ratio), json::field("part", &Scalars::part),
                                 json::field("id", &Scalars::id), json::field("any", &Scalars::any),
                                 json::field("colour", &Scalars::colour));
}

// Absence follows the writer: only a field it may leave out is optional.
struct Presence {
    // When empty this is written as null, so the member is present: string | null without a
    // question mark.
    std::optional<std::string> always_written;
    // Leaving the member out does not remove null from its type, so the declaration has both the
    // question mark and null.
    std::optional<std::string> left_out_when_none;
    std::string defaulted_written;
    std::vector<std::string> left_out_when_empty;
    bool left_out_when_false = false;
};
// The predicate answers whether the value is to be left out, so it is true for false.
constexpr bool is_false(const bool& b) { return !b; }
constexpr auto json_record(json::type_t<Presence>) {
    // A default alone only concerns reading: defaulted_written has one and is still a required
    // member. The question mark comes from the omit_if rules, whichever of the three is used.
    return json::record<Presence>(
        "Presence", json::optional("always_written", &Presence::always_written),
        json::defaulted("left_out_when_none", &Presence::left_out_when_none).omit_if_none(),
        json::defaulted("defaulted_written", &Presence::defaulted_written),
        json::defaulted("left_out_when_empty", &Presence::left_out_when_empty).omit_if_empty(),
        json::defaulted("left_out_when_false", &Presence::left_out_when_false).omit_if(is_false));
}

struct Containers {
    // The element type needs parentheses, (number | null)[], because [] binds more tightly than |
    // in TypeScript; without them only null would be an array.
    std::vector<std::optional<std::uint32_t>> maybe_numbers;
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, bool> by_name;
    // Keys of a JSON object are text, so a Uuid key gives the same Record<string, ...> as a string
    // key.
    std::map<Uuid, std::vector<std::string>> by_id;
    std::pair<std::string, std::uint64_t> pair;
    // Pairs and tuples keep their length and the type at each position, unlike a vector, which
    // gives one element type.
    std::tuple<bool, std::optional<std::string>, double> triple;
    // Here the list itself may be missing, so null stands beside string[]; in maybe_numbers it
    // stands inside the array.
    std::optional<std::vector<std::string>> maybe_list;
    std::optional<json::Written<std::vector<std::uint32_t>>> written;  // declared as what its text holds
};
constexpr auto json_record(json::type_t<Containers>) {
    return json::record<Containers>(
        "Containers", json::field("maybe_numbers", &Containers::maybe_numbers), json::field("rows", &Containers::rows),
        json::field("by_name", &Containers::by_name), json::field("by_id", &Containers::by_id),
        json::field("pair", &Containers::pair), json::field("triple", &Containers::triple),
        json::field("maybe_list", &Containers::maybe_list), json::field("written", &Containers::written));
}

// Codecs, a transparent wrapper and keys that are no identifiers.
struct Wrapped {
    std::vector<Grid> grids;
};
// The wrapper vanishes from the declarations: a Wrapped is declared as its grids, and those as
// string, which gives string[].
constexpr auto json_transparent(json::type_t<Wrapped>) { return json::transparent(&Wrapped::grids); }
struct Custom {
    Grid grid;
    Secret secret;
    std::uint32_t count = 0;
    Wrapped wrapped;
    std::string dotted;
};
constexpr auto json_record(json::type_t<Custom>) {
    // The codec attached to count overrides the field's own type, so a std::uint32_t is declared
    // as string. The key "my-key.x" is no identifier and has to be quoted.
    return json::record<Custom>("Custom", json::field("grid", &Custom::grid), json::field("secret", &Custom::secret),
                                json::field("count", &Custom::count).with<CountText>(),
                                json::field("wrapped", &Custom::wrapped), json::field("my-key.x", &Custom::dotted));
}

// Nested records: each declared once, in the order first met, a record that
// refers to itself included.
struct Leaf {
    std::string name;
};
constexpr auto json_record(json::type_t<Leaf>) { return json::record<Leaf>("Leaf", json::field("name", &Leaf::name)); }
struct Tree {
    Leaf leaf;
    // The record contains itself, so the walk has to refer to Tree by name here; expanding it
    // again would not end.
    std::vector<Tree> children;
    // The second use of Leaf checks that a record already met is referred to and not declared
    // again.
    std::optional<Leaf> spare;
    Colour colour = Colour::red;
};
constexpr auto json_record(json::type_t<Tree>) {
    return json::record<Tree>("Tree", json::field("leaf", &Tree::leaf), json::field("children", &Tree::children),
                              json::field("spare", &Tree::spare), json::field("colour", &Tree::colour));
}

// A flattened record's fields stand among the holder's.
struct Inner {
    std::string a;
    std::vector<std::string> b;
};
constexpr auto json_record(json::type_t<Inner>) {
    // b is left out when empty, and it must keep its question mark wherever Inner is flattened
    // into another record.
    return json::record<Inner>("Inner", json::field("a", &Inner::a), json::defaulted("b", &Inner::b).omit_if_empty());
}
struct Outer {
    std::string before;
    Inner inner;
    bool after = false;
};
constexpr auto json_record(json::type_t<Outer>) {
    // The flattened record has no key of its own, and its fields appear at its position: before,
    // a, b, after. No interface named Inner is declared.
    return json::record<Outer>("Outer", json::field("before", &Outer::before), json::flattened(&Outer::inner),
                               json::field("after", &Outer::after));
}

// Adjacently tagged: the tag and, unless the kind is a unit, the content.
struct Put {
    Leaf leaf;
};
// Being transparent, Put gives its kind the content type Leaf, and the name Put does not appear in
// the output.
constexpr auto json_transparent(json::type_t<Put>) { return json::transparent(&Put::leaf); }
struct Drop {};
using Action = std::variant<Put, Drop, std::vector<std::string>>;
// The middle kind is a unit and is declared with the tag alone, { kind: 'drop' }. The last one
// holds a plain list, so the content need not be a record.
constexpr auto json_variants(json::type_t<Action>) {
    return json::adjacently_tagged<Action>("Action", "kind", "content", json::kind<Put>("put"),
                                           json::unit_kind<Drop>("drop"), json::kind<std::vector<std::string>>("tags"));
}

// Internally tagged: the tag among the kind's own members.
struct SetKey {
    std::string call;
    std::optional<std::string> key;
    Inner inner;
};
// The name Command::SetKey is not valid in TypeScript. That does no harm inside a variant, where
// the fields are written out beside the tag, but declaring this type by itself is refused.
constexpr auto json_record(json::type_t<SetKey>) {
    return json::struct_variant<SetKey>("Command::SetKey", json::field("call", &SetKey::call),
                                        json::optional("key", &SetKey::key).omit_if_none(),
                                        json::flattened(&SetKey::inner));
}
// Ping has no record description, so it can only be a unit kind. Empty has one without fields; as
// a kind it also gives just the tag, while declared alone it gives an empty interface.
struct Ping {};
struct Empty {};
constexpr auto json_record(json::type_t<Empty>) { return json::record<Empty>("Empty"); }
using Command = std::variant<Ping, SetKey, Empty>;
constexpr auto json_variants(json::type_t<Command>) {
    return json::internally_tagged<Command>("Command", "command", json::unit_kind<Ping>("ping"),
                                            json::kind<SetKey>("set_key"), json::kind<Empty>("empty"));
}
struct Holder {
    Action action;
    std::vector<Command> commands;
};
constexpr auto json_record(json::type_t<Holder>) {
    return json::record<Holder>("Holder", json::field("action", &Holder::action),
                                json::field("commands", &Holder::commands));
}

// Two records under one name, and a name TypeScript cannot take.
struct OtherLeaf {
    bool flag = false;
};
// The name is the same as that of the record Leaf while the fields differ, so the two cannot share
// one declaration.
constexpr auto json_record(json::type_t<OtherLeaf>) {
    return json::record<OtherLeaf>("Leaf", json::field("flag", &OtherLeaf::flag));
}
struct Clash {
    Leaf a;
    OtherLeaf b;
};
// Reaching both records from one holder brings the clash about during the walk, without adding
// either of them directly.
constexpr auto json_record(json::type_t<Clash>) {
    return json::record<Clash>("Clash", json::field("a", &Clash::a), json::field("b", &Clash::b));
}

// Request forms: the reader's presence, read-only arrays, a codec without a
// writer, and records declared again in their read forms.
struct Password {
    std::string text;
};
}  // namespace korvale::ts_sample

namespace korvale::json {
// With decode alone this type can be read but not written, so only the request forms can declare
// it, from Wire.
template <>
struct Codec<ts_sample::Password> {
    using Wire = std::string;
    static std::expected<ts_sample::Password, std::string> decode(std::string&& s) { return ts_sample::Password{s}; }
};
}  // namespace korvale::json

namespace korvale::ts_sample {
struct Send {
    std::vector<Tree> trees;
    Password password;
    std::vector<std::vector<std::string>> rows;
};
constexpr auto json_record(json::type_t<Send>) {
    // rows has a default and no omit rule. A writer would put it out each time, but the reader
    // accepts its absence, so the form declares it as rows? with a question mark.
    return json::struct_variant<Send>("Ask::Send", json::field("trees", &Send::trees),
                                      json::field("password", &Send::password), json::defaulted("rows", &Send::rows));
}
using Ask = std::variant<Ping, SetKey, Send>;
// The tag "kind" does not appear in the forms: each kind becomes a member named after it, holding
// the kind's fields.
constexpr auto json_variants(json::type_t<Ask>) {
    return json::internally_tagged<Ask>("Ask", "kind", json::unit_kind<Ping>("ping"), json::kind<SetKey>("set_key"),
                                        json::kind<Send>("send"));
}

namespace {

// The types are added from left to right into one set of declarations, so the order of the
// template arguments can show in the text. In the nested case Leaf and Colour follow Tree, which
// has already declared them, and add nothing.
template <class... T>
std::string declared() {
    ts_types::Declarations d;
    (d.add<T>(), ...);
    return d.text();
}

struct Case {
    const char* what;
    // A function and not its result, so the declarations are built while the test runs. An error
    // thrown during the initialisation of the table would end the whole program instead of failing
    // one test.
    std::string (*text)();
    std::string_view expected;
};

// The comparison is exact, so the blank line between two declarations and the line break after the
// last one count. Types met on the way follow the one that mentions them: Holder, then Action with
// its Leaf, then Command.
const Case cases[] = {
    {"scalars and an enumeration", &declared<Scalars>, R"(export interface Scalars {
  text: string;
  flag: boolean;
  small: number;
  large: number;
  ratio: number;
  part: number;
  id: string;
  any: unknown;
  colour: Colour;
}

export type Colour =
  | 'red'
  | 'dark.blue';
)"},
    {"absence as the writer leaves it", &declared<Presence>, R"(export interface Presence {
  always_written: string | null;
  left_out_when_none?: string | null;
  defaulted_written: string;
  left_out_when_empty?: string[];
  left_out_when_false?: boolean;
}
)"},
    {"containers", &declared<Containers>, R"(export interface Containers {
  maybe_numbers: (number | null)[];
  rows: string[][];
  by_name: Record<string, boolean>;
  by_id: Record<string, string[]>;
  pair: [string, number];
  triple: [boolean, string | null, number];
  maybe_list: string[] | null;
  written: number[] | null;
}
)"},
    {"codecs, transparent wrappers and quoted keys", &declared<Custom>, R"(export interface Custom {
  grid: string;
  secret: string;
  count: string;
  wrapped: string[];
  'my-key.x': string;
}
)"},
    {"nested records, once each", &declared<Tree, Leaf, Colour>, R"(export interface Tree {
  leaf: Leaf;
  children: Tree[];
  spare: Leaf | null;
  colour: Colour;
}

export interface Leaf {
  name: string;
}

export type Colour =
  | 'red'
  | 'dark.blue';
)"},
    {"flattened members", &declared<Outer>, R"(export interface Outer {
  before: string;
  a: string;
  b?: string[];
  after: boolean;
}
)"},
    {"tagged variants", &declared<Holder>, R"(export interface Holder {
  action: Action;
  commands: Command[];
}

export type Action =
  | { kind: 'put'; content: Leaf }
  | { kind: 'drop' }
  | { kind: 'tags'; content: string[] };

export interface Leaf {
  name: string;
}

export type Command =
  | { command: 'ping' }
  | { command: 'set_key'; call: string; key?: string | null; a: string; b?: string[] }
  | { command: 'empty' };
)"},
    {"an empty record", &declared<Empty>, R"(export interface Empty {}
)"},
};

TEST(TsTypes, RecordsGiveTheirWrittenForms) {
    for (const auto& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
}

TEST(TsTypes, LiteralUnions) {
    ts_types::Declarations d;
    // The second name has characters no identifier allows, which do not matter inside a literal.
    // The apostrophe in the third would end the literal and has to be escaped.
    constexpr std::array<std::string_view, 3> names{"open_site", "plugin:event|listen", "it's"};
    d.add_literals("CommandName", names);
    // A single name stays on one line, while several get a line each.
    d.add_literals("One", std::span(names).first(1));
    // A union without members is never, a type that no value fits, so an empty list still gives a
    // valid declaration.
    d.add_literals("None", {});
    EXPECT_EQ(d.text(), R"(export type CommandName =
  | 'open_site'
  | 'plugin:event|listen'
  | 'it\'s';

export type One = 'open_site';

export type None = never;
)");
}

TEST(TsTypes, InterfacesOfNamedMembers) {
    ts_types::Declarations d;
    // type_of is evaluated while the argument list is built and declares Leaf at that point, which
    // is why Leaf stands before the interface using it. The other member's type is given as plain
    // text and declares nothing.
    d.add_interface("CommandArguments", {{"set_language", d.type_of<Leaf>()}, {"plugin:event|listen", "number"}});
    d.add_interface("Nothing", {});
    EXPECT_EQ(d.text(), R"(export interface Leaf {
  name: string;
}

export interface CommandArguments {
  set_language: Leaf;
  'plugin:event|listen': number;
}

export interface Nothing {}
)");
}

TEST(TsTypes, FormsAsTheReaderTakesThem) {
    ts_types::Declarations d;
    // Leaf is first declared in its written form. The forms then need a separate LeafForm, even
    // though the fields of the two are the same here.
    d.add<Leaf>();
    // Arrays become readonly at each level, and an inner one needs parentheses: readonly (readonly
    // string[])[]. Records get the suffix Form, but Colour keeps its name, since an enumeration
    // has the same literals either way.
    d.add_forms<Ask>("Forms");
    // By now LeafForm has been declared through Ask, so asking for the type only returns the text
    // and leaves the declarations compared below as they are.
    EXPECT_EQ(d.form_of<std::vector<Leaf>>(), "readonly LeafForm[]");
    EXPECT_EQ(d.text(), R"(export interface Leaf {
  name: string;
}

export interface Forms {
  ping: {};
  set_key: { call: string; key?: string | null; a: string; b?: readonly string[] };
  send: { trees: readonly TreeForm[]; password: string; rows?: readonly (readonly string[])[] };
}

export interface TreeForm {
  leaf: LeafForm;
  children: readonly TreeForm[];
  spare: LeafForm | null;
  colour: Colour;
}

export interface LeafForm {
  name: string;
}

export type Colour =
  | 'red'
  | 'dark.blue';
)");
}

TEST(TsTypes, RenamedSpelledAndHandWrittenTypes) {
    ts_types::Declarations d;
    // The new name settles the clash that makes Clash fail otherwise; the first record keeps the
    // name Leaf. The names are set before anything is added, so every reference below uses them.
    d.rename<OtherLeaf>("OtherLeaf");
    d.rename<Colour>("Hue");
    // The hand-written type replaces what the codec would give, so secret becomes Hidden instead
    // of string. It is declared at once, ahead of the records that use it.
    d.spell<Secret>("Hidden", "{ text: string }");
    d.add<Clash>();
    d.add<Custom>();
    // Neither Clash nor Custom refers to Colour, so it has to be added directly for its new name
    // to show.
    d.add<Colour>();
    d.add_type("Pair", "[number, number]");
    EXPECT_EQ(d.text(), R"(export type Hidden = { text: string };

export interface Clash {
  a: Leaf;
  b: OtherLeaf;
}

export interface Leaf {
  name: string;
}

export interface OtherLeaf {
  flag: boolean;
}

export interface Custom {
  grid: string;
  secret: Hidden;
  count: string;
  wrapped: string[];
  'my-key.x': string;
}

export type Hue =
  | 'red'
  | 'dark.blue';

export type Pair = [number, number];
)");
}

TEST(TsTypes, NamesTypeScriptCannotTakeAreRefused) {
    using testing_support::error_of;
    // The error names the TypeScript name in dispute, not the C++ types behind it.
    EXPECT_EQ(error_of([] { declared<Clash>(); }), "two types are declared as Leaf");
    EXPECT_EQ(error_of([] { declared<SetKey>(); }), "Command::SetKey is not a TypeScript name");
    // Literal unions share one set of names with the records, so a union cannot take a name that a
    // record already has.
    EXPECT_EQ(error_of([] {
                  ts_types::Declarations d;
                  d.add<Leaf>();
                  constexpr std::array<std::string_view, 1> names{"x"};
                  d.add_literals("Leaf", names);
              }),
              "two types are declared as Leaf");
}

}  // namespace
}  // namespace korvale::ts_sample
