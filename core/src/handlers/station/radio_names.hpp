#pragma once
// The radio names a logbook already uses, and naming a radio launch that
// was saved without one. Both the equipment sources and the rig settings
// give an unnamed launch the first name that no configured radio and no
// other launch bears.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/launch.hpp"
#include "model/rig_settings.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The configured radio named by the first item of a radio text (cut at ','
// and ';', trimmed): the first radio whose trimmed, non-empty name equals
// it without regard to ASCII case.
std::optional<model::rig::Radio> find_hamlib_radio(const model::rig::Preferences& settings,
                                                   std::string_view radio_text);

// The radio names the station settings and then every live preset mention,
// in that order, repeats kept: the station's my_rig (whole when it is the
// operator's own text, else its items), rig_choices and equipment names;
// for each preset its my_rig items, rig_choices and equipment names. Read
// errors pass up.
std::vector<std::string> radio_names_in_use(store::Store& store);

// Gives the first launch whose trimmed radio name is empty the first of the
// names that, trimmed, is not empty, names no radio of the settings
// (find_hamlib_radio) and equals no launch's trimmed radio name (ASCII case
// ignored). At most one launch is named; true when one was. The cases are
// pinned by the NameUnnamedLaunch table of
// core/tests/handlers/station/equipment_sources_test.cpp.
bool name_unnamed_launch(std::vector<model::RadioLaunch>& launches, std::span<const std::string> names,
                         const model::rig::Preferences& settings);

}  // namespace korvale::handlers
