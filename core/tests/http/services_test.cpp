#include <gtest/gtest.h>
#include <stdlib.h>

#include "http/services.hpp"

namespace korvale::http {
namespace {

TEST(ServiceBase, DefaultsAndEnvironmentOverride) {
    unsetenv("KORVALE_SERVICE_QRZ_XML");
    unsetenv("KORVALE_SERVICE_BASEMAP");
    EXPECT_EQ(service_base(Service::qrz_xml), "https://xmldata.qrz.com");
    EXPECT_EQ(service_base(Service::basemap), "https://maps.korvale.org");
    EXPECT_EQ(service_base(Service::lotw), "https://lotw.arrl.org");

    setenv("KORVALE_SERVICE_QRZ_XML", "https://127.0.0.1:8443/", 1);
    setenv("KORVALE_SERVICE_BASEMAP", "", 1);
    EXPECT_EQ(service_base(Service::qrz_xml), "https://127.0.0.1:8443");
    EXPECT_EQ(service_base(Service::basemap), "https://maps.korvale.org");  // empty means unset
    EXPECT_EQ(service_base(Service::hamqth), "https://www.hamqth.com");
    unsetenv("KORVALE_SERVICE_QRZ_XML");
    unsetenv("KORVALE_SERVICE_BASEMAP");
}

}  // namespace
}  // namespace korvale::http
