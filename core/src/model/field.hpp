#pragma once
// The records of field operation (portable outings): the activation, the one
// unsaved draft of each activation, and the correction the front end sends
// for a contact logged in the field; with their JSON forms. Stored records
// skip members they do not know, so a newer writer's rows still read.
#include <cstdint>
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/entry.hpp"
#include "model/entry_json.hpp"
#include "model/operating.hpp"
#include "model/operating_json.hpp"

namespace korvale::model {

enum class ActivationPhase { active, paused, finished };

constexpr auto json_enum(json::type_t<ActivationPhase>) {
    return json::enumeration<ActivationPhase>({{ActivationPhase::active, "active"},
                                               {ActivationPhase::paused, "paused"},
                                               {ActivationPhase::finished, "finished"}});
}

struct Activation {
    Uuid id;
    Uuid profile_id;         // the preset the outing was started with
    std::string name;        // the preset's name then
    std::string started_at;  // "%Y-%m-%dT%H:%M:%SZ", so text order is time order
    ActivationPhase phase = ActivationPhase::active;
    bool operator==(const Activation&) const = default;
};

constexpr auto json_record(json::type_t<Activation>) {
    return json::record<Activation>(
               "Activation",  //
               json::field("id", &Activation::id), json::field("profile_id", &Activation::profile_id),
               json::field("name", &Activation::name), json::field("started_at", &Activation::started_at),
               json::field("phase", &Activation::phase))
        .skipping_unknown();
}

struct Draft {
    Uuid id;
    Uuid activation_id;
    std::uint64_t revision = 0;
    Operating operating;
    Entry entry;
    bool operator==(const Draft&) const = default;
};

constexpr auto json_record(json::type_t<Draft>) {
    return json::record<Draft>("Draft",  //
                               json::field("id", &Draft::id), json::field("activation_id", &Draft::activation_id),
                               json::field("revision", &Draft::revision), json::field("operating", &Draft::operating),
                               json::field("entry", &Draft::entry))
        .skipping_unknown();
}

// New values of the fields typed in the field; `with` is the other station
// of a listener's report.
struct Correction {
    std::string call;
    std::string rst_sent;
    std::string rst_rcvd;
    std::string gridsquare;
    std::string name;
    std::string qth;
    std::string comment;
    std::optional<std::string> with;
    bool operator==(const Correction&) const = default;
};

constexpr auto json_record(json::type_t<Correction>) {
    return json::record<Correction>(
        "Correction",  //
        json::field("call", &Correction::call), json::field("rst_sent", &Correction::rst_sent),
        json::field("rst_rcvd", &Correction::rst_rcvd), json::field("gridsquare", &Correction::gridsquare),
        json::field("name", &Correction::name), json::field("qth", &Correction::qth),
        json::field("comment", &Correction::comment), json::defaulted("with", &Correction::with));
}

}  // namespace korvale::model
