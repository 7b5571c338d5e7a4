#pragma once
// A founded logbook with one preset, driven through the field-mode entry in
// the JSON form the front end sends, on a clock the test sets.
#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "dispatch/contacts/contacts_support.hpp"
#include "dispatch/dispatch.hpp"
#include "requests/field.hpp"
#include "store/presets.hpp"

namespace korvale::dispatch::testing {

class FieldTest : public ContactsTest {
public:
    void SetUp() override {
        ContactsTest::SetUp();
        profile = make_preset("Hill", operating());
    }
    static model::Operating operating(std::string mode = "CW") {
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.operator_ = "SP5ABC";
        op.band = "20m";
        op.mode = std::move(mode);
        op.references = {{"POTA", "SP-0001", model::Side::local}};
        return op;
    }
    Uuid make_preset(const std::string& name, const model::Operating& op) {
        auto s = open();
        return store::save_preset(s, std::nullopt, name, op);
    }

    json::Value field(const std::string& request) {
        const json::Value args = json::parse_value(R"({"request":)" + request + "}");
        return run_field_request(session(), requests::field::field_request_from_invoke(&args), clock);
    }
    // "ok", or the message of the refusal.
    std::string outcome(const std::string& request) {
        try {
            field(request);
            return "ok";
        } catch (const Error& e) {
            return e.message();
        }
    }
    static std::string quoted(const Uuid& id) { return "\"" + id.to_string() + "\""; }
    static std::string start(const Uuid& profile) { return R"({"command":"start","profile":)" + quoted(profile) + "}"; }
    static std::string save(const json::Value& draft) {
        return R"({"command":"save_draft","draft":)" + json::write_compact(draft) + "}";
    }
    static std::string log(const json::Value& draft) {
        return R"({"command":"log","id":)" + json::write_compact(*draft.find("id")) + R"(,"revision":)" +
               json::write_compact(*draft.find("revision")) + "}";
    }
    json::Value state() { return field(R"({"command":"state"})"); }
    json::Value draft() { return *state().find("draft"); }
    // The draft with entry members replaced.
    static json::Value typed(json::Value draft, std::initializer_list<std::pair<const char*, json::Value>> members) {
        json::Value* entry = draft.find("entry");
        for (const auto& [key, value] : members) entry->set(key, value);
        return draft;
    }
    // Types the call into the stored draft, saves and logs it; the new
    // contact's id.
    Uuid quick_log(const std::string& call, std::initializer_list<std::pair<const char*, json::Value>> more = {}) {
        json::Value d = typed(draft(), {{"call", json::Value(call)}});
        d = typed(std::move(d), more);
        const json::Value saved = *field(save(d)).find("draft");
        field(log(saved));
        return *parse_uuid(saved.find("id")->as_string());
    }
    // The contact's current heads as a JSON array.
    std::string heads_json(const Uuid& id) {
        json::Value list = json::Value::array();
        for (const std::string& h : heads(id)) list.push_back(json::Value(h));
        return json::write_compact(list);
    }

    FixedClock clock{UtcTime{1'714'557'600, 0}};  // 2024-05-01T10:00:00Z
    Uuid profile;
};

}  // namespace korvale::dispatch::testing
