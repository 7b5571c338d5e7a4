// The envelope: how the kind is found, which members are tolerated, and the
// texts of the failures at this level; the kind table itself.
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "reading.hpp"

namespace korvale::requests {
namespace {

using namespace testing;

// Reads the text and names the kind it gave, or gives the error text.
std::string kind_of(std::string_view text) {
    try {
        return std::string(kind_name(read(text)));
    } catch (const Error& e) {
        return e.message();
    }
}

struct KindRow {
    const char* input;
    const char* result;  // the kind read, or the error text
};

constexpr KindRow envelope_rows[] = {
    // Unit kinds ignore every other member, whatever its value.
    {R"({"command":"snapshot"})", "snapshot"},
    {R"({"command":"snapshot","x":"y","list":[1,2],"map":{"a":null},"n":null})", "snapshot"},
    {R"({"command":"listen_p2p","port":7355})", "listen_p2p"},
    {R"({"command":"find_backups","folder":"t"})", "find_backups"},
    // `command` first, in the middle or last.
    {R"({"command":"set_qrz","call":"SP1ABC","key":"k"})", "set_qrz"},
    {R"({"call":"SP1ABC","command":"set_qrz","key":"k"})", "set_qrz"},
    {R"({"call":"SP1ABC","key":"k","command":"set_qrz"})", "set_qrz"},
    // A repeated `command` keeps its last value.
    {R"({"command":"set_qrz","command":"snapshot"})", "snapshot"},
    {R"({"command":"snapshot","command":"set_qrz"})", "missing field `call`"},
    // The kind name is not a string.
    {R"({"command":5})", "invalid type: integer `5`, expected variant identifier"},
    {R"({"command":null})", "invalid type: null, expected variant identifier"},
    {R"({"command":true})", "invalid type: boolean `true`, expected variant identifier"},
    {R"({"command":["snapshot"]})", "invalid type: sequence, expected variant identifier"},
    {R"({"command":{"snapshot":null}})", "invalid type: map, expected variant identifier"},
    {R"([7])", "invalid type: integer `7`, expected variant identifier"},
    // A bad `command` wins over faulty fields, wherever it stands.
    {R"({"a":1,"command":5})", "invalid type: integer `5`, expected variant identifier"},
    {R"({"command":5,"zz":1})", "invalid type: integer `5`, expected variant identifier"},
    // No kind at all.
    {R"({})", "missing field `command`"},
    {R"([])", "missing field `command`"},
    {R"({"call":"SP1ABC"})", "missing field `command`"},
    {R"({"Command":"snapshot"})", "missing field `command`"},
    // Neither object nor array.
    {R"(null)", "invalid type: null, expected internally tagged enum Request"},
    {R"("snapshot")", "invalid type: string \"snapshot\", expected internally tagged enum Request"},
    {R"(5)", "invalid type: integer `5`, expected internally tagged enum Request"},
    {R"(-2.5)", "invalid type: floating point `-2.5`, expected internally tagged enum Request"},
    {R"(false)", "invalid type: boolean `false`, expected internally tagged enum Request"},
    // The array form.
    {R"(["snapshot"])", "snapshot"},
    {R"(["snapshot",1])", "invalid length 1, expected 0 elements in sequence"},
    {R"(["snapshot",null,{}])", "invalid length 2, expected 0 elements in sequence"},
    {R"(["set_qrz","SP1ABC","k"])", "set_qrz"},
    {R"(["set_qrz","SP1ABC"])", "invalid length 1, expected struct variant Request::SetQrz with 2 elements"},
    {R"(["set_qrz","SP1ABC","k","x","y"])", "invalid length 4, expected 2 elements in sequence"},
    // A struct kind refuses keys that are not its fields; the first in byte
    // order is named.
    {R"({"command":"set_qrz","call":"a","key":"k","note":1})", "unknown field `note`, expected `call` or `key`"},
    {R"({"command":"set_qrz","call":"a","key":"k","zz":1,"b":2})", "unknown field `b`, expected `call` or `key`"},
    {R"({"command":"set_qrz","call":"a","key":"k","Key":1})", "unknown field `Key`, expected `call` or `key`"},
};

TEST(RequestEnvelope, FindsTheKindOrRefusesWithTheEnvelopeTexts) {
    for (const auto& r : envelope_rows) EXPECT_EQ(kind_of(r.input), r.result) << r.input;
}

// Names are matched byte for byte; the refusal lists every name in table
// order.
TEST(RequestEnvelope, UnknownKindsListEveryKindName) {
    std::string names;
    for (std::size_t n = 0; n < kKindCount; ++n) names += (n ? ", `" : "`") + std::string(kind_name(n)) + "`";
    for (const char* name :
         {"Snapshot", "snapshot ", " snapshot", "set-qrz", "SET_QRZ", "", "snap", "mobile_request"}) {
        const std::string input = std::string(R"({"command":")") + name + R"(","call":"a"})";
        EXPECT_EQ(outcome(input), "unknown variant `" + std::string(name) + "`, expected one of " + names) << name;
        EXPECT_EQ(outcome(std::string(R"([")") + name + "\"]"),
                  "unknown variant `" + std::string(name) + "`, expected one of " + names);
    }
    EXPECT_EQ(names.substr(0, 40), "`snapshot`, `qrz_accounts`, `set_qrz`, `");
    EXPECT_NE(names.find("`find_backups`, `rebuild_log`, `clear_lookup_answers`"), std::string::npos);
}

// The numbers the dispatch goes by.
TEST(RequestEnvelope, KindsHaveTheirTableNumbers) {
    EXPECT_EQ(kPinnedKinds, 140u);
    EXPECT_EQ(
        kKindCount, []<std::size_t... A>(std::index_sequence<A...>) {
            return (AreaKinds<static_cast<Area>(A)>::size + ...);
        }(std::make_index_sequence<kDesktopAreaCount>{}));
    EXPECT_EQ(kind_number<Snapshot>, 0u);
    EXPECT_EQ(kind_number<SetQrz>, 2u);
    EXPECT_EQ(kind_number<EqslSend>, 8u);
    EXPECT_EQ(kind_number<Save>, 54u);
    EXPECT_EQ(kind_number<ListenP2p>, 60u);
    EXPECT_EQ(kind_number<ConfirmMatch>, 91u);
    EXPECT_EQ(kind_number<SetProgramActive>, 105u);
    EXPECT_EQ(kind_number<LogEntry>, 117u);
    EXPECT_EQ(kind_number<Rows>, 128u);
    EXPECT_EQ(kind_number<FindBackups>, 137u);
    EXPECT_EQ(kind_name(0), "snapshot");
    EXPECT_EQ(kind_name(117), "log_entry");
    EXPECT_EQ(kind_name(137), "find_backups");
    EXPECT_EQ(kind_number<RebuildLog>, 138u);
    EXPECT_EQ(kind_name(138), "rebuild_log");
    EXPECT_EQ(kind_number<ClearLookupAnswers>, 139u);
    EXPECT_EQ(kind_name(139), "clear_lookup_answers");
    EXPECT_EQ(kind_name(kKindCount), "");
    EXPECT_EQ(number_of(read(R"({"command":"find_backups","folder":"t"})")), 137u);
}

// Every name reads back as its own number, every kind whose array form
// needs an element calls itself Request:: and its name in CamelCase, and the
// kinds whose array form takes none are those without fields.
TEST(RequestEnvelope, EveryKindReadsUnderItsNameAndNumber) {
    const auto fields = []<class... K>(KindList<K...>) {
        return std::array<bool, sizeof...(K)>{requires {json_record(json::type<K>);
    }...
};
}
(Kinds{});
std::size_t units = 0;
for (std::size_t n = 0; n < kKindCount; ++n) {
    const std::string name(kind_name(n));
    SCOPED_TRACE(name);
    const std::string array = "[\"" + name + "\"]";
    try {
        EXPECT_EQ(number_of(read(array)), n);
        const bool unit = outcome("[\"" + name + "\",null]") == "invalid length 1, expected 0 elements in sequence";
        EXPECT_EQ(unit, !fields[n]);
        if (unit && n < kPinnedKinds) ++units;
    } catch (const Error& e) {
        const std::string prefix =
            "invalid length 0, expected struct variant Request::" + json::detail::camel_case(name) + " with ";
        EXPECT_EQ(e.message().substr(0, prefix.size()), prefix);
    }
    // A key that no kind has: refused by struct kinds, ignored by unit kinds.
    const std::string text = outcome("{\"command\":\"" + name + "\",\"\\u0001\":0}");
    EXPECT_TRUE(text == "ok" || text.starts_with("unknown field `\x01`, expected ")) << text;
}
EXPECT_EQ(units, 29u);
}

// The shell's save commands compose their requests as values; the members
// are set in any order.
TEST(RequestEnvelope, ComposedValuesReadAsTheirText) {
    json::Value name = json::Value::object();
    name.set("count", 12);
    name.set("command", "adif_file_name");
    EXPECT_TRUE(request_from_value(name) == Request{AdifFileName{12}});
    json::Value filter = json::Value::object();
    filter.set("query", "SP");
    json::Value ids = json::Value::array();
    ids.push_back("6f1c0a52-3c1b-4c9e-9a53-0d6cbd9e6a11");
    json::Value export_adif = json::Value::object();
    export_adif.set("path", "/tmp/log.adi");
    export_adif.set("ids", ids);
    export_adif.set("filter", filter);
    export_adif.set("command", "export_adif");
    const Request r = request_from_value(export_adif);
    ASSERT_EQ(number_of(r), kind_number<ExportAdif>);
    EXPECT_EQ(get<ExportAdif>(r).path, "/tmp/log.adi");
    EXPECT_EQ(get<ExportAdif>(r).ids.size(), 1u);
    EXPECT_EQ(get<ExportAdif>(r).filter.query, "SP");
    export_adif.set("ids", json::Value());
    try {
        (void)request_from_value(export_adif);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "invalid type: null, expected a sequence");
    }
}

TEST(RequestEnvelope, InvocationsReadTheirRequestMember) {
    const auto invoke = [](const char* args, std::string_view command) -> std::string {
        const json::Value v = json::parse_value(args);
        try {
            return std::string(kind_name(request_from_invoke(&v, command)));
        } catch (const Error& e) {
            return e.message();
        }
    };
    EXPECT_EQ(invoke(R"({"logbook":"main","request":{"command":"snapshot"}})", "desktop_request"), "snapshot");
    EXPECT_EQ(
        invoke(R"({"logbook":"main"})", "desktop_request"),
        "invalid args `request` for command `desktop_request`: command desktop_request missing required key request");
    EXPECT_EQ(
        invoke(R"({"request":null})", "mobile_request"),
        "invalid args `request` for command `mobile_request`: invalid type: null, expected internally tagged enum Request");
    EXPECT_EQ(invoke(R"({"request":{}})", "desktop_request"),
              "invalid args `request` for command `desktop_request`: missing field `command`");
    EXPECT_EQ(invoke(R"({"request":{"command":"set_qrz","call":"a"}})", "desktop_request"),
              "invalid args `request` for command `desktop_request`: missing field `key`");
    try {
        (void)request_from_invoke(nullptr, "desktop_request");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            "invalid args `request` for command `desktop_request`: command desktop_request expected a value for key "
            "request but the IPC call used a bytes payload");
    }
}

}  // namespace
}  // namespace korvale::requests
