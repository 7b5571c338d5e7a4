#pragma once
// The logbook's stored sync preferences: the request that sets the whole
// setting, and the writers that switch one or two routes in it. Each writer
// reads the setting as sync acts on it (effective_sync_preferences), changes
// its switches and writes the whole record back as version 1.
#include <cstdint>

#include "requests/arguments.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// The range retry_seconds must lie in, and the range automatic sync holds
// a stored value to.
inline constexpr std::uint64_t kShortestRetry = 60;
inline constexpr std::uint64_t kLongestRetry = 3600;

// Stores `preferences` as they are, with version 1; "retry interval must be
// between 60 and 3600 seconds" before anything is opened when retry_seconds
// lies outside 60..3600. Starts and stops no route.
void set_sync_preferences(session::Session& session, const requests::SyncPreferences& preferences);

// Switches the local network on.
void enable_sync_preferences(session::Session& session);
// Switches the Internet route on.
void enable_internet_preferences(session::Session& session);
// Sets both switches.
void set_network_preferences(session::Session& session, bool lan, bool internet);

}  // namespace korvale::handlers
