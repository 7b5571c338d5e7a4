#pragma once
// A rotator whose range the worker has published, as turns find it once the
// worker has read rotctld's limits: a turn then asks for nothing else first.
#include <cstdint>
#include <string>

#include "base/threads.hpp"
#include "hamlib_client/rotor_status.hpp"
#include "model/rotor_settings.hpp"

namespace korvale::testing_support {

struct RangedRotor {
    explicit RangedRotor(std::uint16_t port) {
        prefs.port = port;
        status.with([](hamlib_client::rotor::Status& s) {
            s.min_az = -180;
            s.max_az = 450;
        });
    }
    model::rotor::Preferences prefs;
    Guarded<hamlib_client::rotor::Status> status{std::string("rotor status unavailable")};
};

}  // namespace korvale::testing_support
