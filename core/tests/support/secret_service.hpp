#pragma once
// Tests against a real Secret Service, run under scripts/with-secret-service
// (a private session bus with an unlocked gnome-keyring). Without one they
// skip; under the wrapper a missing service fails instead of skipping.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/secure_storage.hpp"

namespace korvale::testing_support {

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus; run under scripts/with-secret-service";
        auto probe = platform::secret_service_backend()->read(platform::identity_entry(new_uuid_v4()));
        if (probe.outcome != platform::CredentialBackend::Outcome::unavailable) return;
        if (std::getenv("KORVALE_SECRET_SERVICE_BUS"))
            FAIL() << "scripts/with-secret-service started no usable Secret Service: " << probe.detail;
        GTEST_SKIP() << "no unlocked Secret Service on the session bus: " << probe.detail;
    }
};

}  // namespace korvale::testing_support
