#pragma once
// A lookup run: every account's directory at once under one deadline, the
// profiles merged field by field in order of arrival, each field's source
// remembered; and the filling of a fresh result from the cached one.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/directory.hpp"
#include "model/lookup_records.hpp"

namespace korvale::lookup {

// The twelve descriptive fields by their ADIF names, in the order every
// merge walks them.
struct ProfileField {
    std::string_view adif;
    std::string model::Profile::*member;
};
extern const ProfileField kProfileFields[12];

inline constexpr std::chrono::milliseconds kLookupRunLimit{3000};

// None when every directory that answered does not know the callsign (or
// there are no contexts); the first error only when no directory answered.
std::optional<model::SourcedProfile> lookup_callsign_thread(const std::vector<std::shared_ptr<LookupContext>>& contexts,
                                                            std::string_view callsign, UtcTime observed_at,
                                                            std::chrono::milliseconds limit);

model::SourcedProfile attach_profile_sources(model::Profile profile);
// Fills the blank fields of `into` from `from`; the ADIF names filled.
std::vector<std::string> merge_sourced_profiles(model::SourcedProfile& into, const model::SourcedProfile& from);
model::Profile merge_profile_fields(const model::Profile& into, const model::Profile& from);
// Fills `fresh` from the cached result, without the cached display name
// once the name differs; the ADIF names taken from the cache.
std::vector<std::string> merge_cached_profile(model::SourcedProfile& fresh, const model::SourcedProfile& cached);

// The directory's profile page of the callsign; none for another label or
// a callsign that is not 1 to 20 of A-Z, 0-9 and "/".
std::optional<std::string> lookup_profile_url(std::string_view label, std::string_view callsign);

}  // namespace korvale::lookup
