#pragma once
// The callsign survey of a logbook: which current contacts lack country
// fields, which the fill from callsigns would complete and how, and the
// corrections that fill writes. Computed over contact views the caller has
// read; nothing here touches a store.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "cty/country_table.hpp"
#include "model/change.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::cty {

struct CallsignSurvey {
    std::string version;                          // edition of the country table
    std::uint64_t without_entity = 0;             // surveyed contacts with a blank DXCC
    std::uint64_t completed = 0;                  // contacts the fill changes
    std::uint64_t entities = 0;                   // changed contacts whose DXCC was blank
    std::uint64_t unplaced = 0;                   // unchanged contacts whose DXCC is blank
    std::map<std::string, std::uint64_t> fields;  // field name -> contacts where it is added or changed
    bool operator==(const CallsignSurvey&) const = default;
};

// One planned correction: the contact as the fill leaves it, and the heads
// of its view as surveyed, which the write must still find.
struct SurveyCorrection {
    Uuid id;
    std::vector<std::string> heads;  // every variant's head, in variant order
    model::Qso qso;
    bool operator==(const SurveyCorrection&) const = default;
};

struct SurveyResult {
    CallsignSurvey survey;
    std::vector<SurveyCorrection> corrections;  // in view order
};

// Walks the views in order. Deleted views, views in conflict and views whose
// current change carries no contact are neither counted nor corrected.
// Pinned by survey_test.cpp.
SurveyResult survey_contacts(std::span<const model::QsoView> views);
// The same over views shared with a session's record of the log.
SurveyResult survey_shared_contacts(std::span<const model::SharedView> views);
SurveyResult survey_contacts(std::span<const model::QsoView> views, const CountryTable& table, const DxccNames& names,
                             std::string_view version);

// The change the fill writes for a correction: a put of the corrected contact.
inline model::Change correction_change(const SurveyCorrection& c) { return model::put_change(c.qso); }

// The reply of the fill: how many contacts it corrected.
struct FillReply {
    std::uint64_t corrected = 0;
    bool operator==(const FillReply&) const = default;
};

}  // namespace korvale::cty
