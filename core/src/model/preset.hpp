#pragma once
// Presets and shared settings as the logbook replicates them: each change is
// one signed version, and readers take the latest version of a preset or key.
// The readers check JSON form only; the store checks content.
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/operating.hpp"
#include "model/operating_json.hpp"

namespace korvale::model {

// One version of a preset; every version of a preset carries its id.
struct PresetRecord {
    Uuid collection;
    Uuid id;
    Uuid device;             // the device that wrote this version
    std::string updated_at;  // RFC 3339; the store writes 24 characters with milliseconds
    bool deleted = false;    // the version that deletes the preset
    std::string name;
    Operating operating;
    bool operator==(const PresetRecord&) const = default;
};

// The current version of a live preset, as replies list it.
struct Preset {
    Uuid id;
    std::string name;
    Operating operating;
    bool operator==(const Preset&) const = default;
};

// One version of one shared key/value setting.
struct SettingRecord {
    Uuid collection;
    std::string key;
    Uuid device;
    std::string updated_at;
    std::string value;
    bool operator==(const SettingRecord&) const = default;
};

// The preset active on this device and its name when it was taken into use.
struct Activity {
    Uuid id;
    std::string name;
    bool operator==(const Activity&) const = default;
};

constexpr auto json_record(json::type_t<Activity>) {
    return json::record<Activity>("Activity", json::field("id", &Activity::id), json::field("name", &Activity::name))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<PresetRecord>) {
    return json::record<PresetRecord>(
        "PresetRecord", json::field("collection", &PresetRecord::collection), json::field("id", &PresetRecord::id),
        json::field("device", &PresetRecord::device), json::field("updated_at", &PresetRecord::updated_at),
        json::field("deleted", &PresetRecord::deleted), json::field("name", &PresetRecord::name),
        json::field("operating", &PresetRecord::operating));
}

constexpr auto json_record(json::type_t<Preset>) {
    return json::record<Preset>("Preset", json::field("id", &Preset::id), json::field("name", &Preset::name),
                                json::field("operating", &Preset::operating));
}

constexpr auto json_record(json::type_t<SettingRecord>) {
    return json::record<SettingRecord>(
        "SettingRecord", json::field("collection", &SettingRecord::collection), json::field("key", &SettingRecord::key),
        json::field("device", &SettingRecord::device), json::field("updated_at", &SettingRecord::updated_at),
        json::field("value", &SettingRecord::value));
}

}  // namespace korvale::model
