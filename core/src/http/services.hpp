#pragma once
// Where the outside services live. Each base address can be replaced with
// the environment variable KORVALE_SERVICE_<NAME> (for example
// KORVALE_SERVICE_QRZ_XML=https://127.0.0.1:8443), which is how tests point
// the back end at their local fakes.
#include <string>
#include <string_view>

namespace korvale::http {

enum class Service {
    qrz_xml,      // the QRZ XML callbook
    hamqth,       // the HamQTH XML callbook
    pota,         // POTA spots and self-spots
    wwff,         // WWFF spots
    update,       // korvale's update information
    qrz_logbook,  // the QRZ Logbook API
    eqsl,
    lotw,
    programs,  // published award programs
    basemap,   // the base map download server
};

// The scheme, host and port, without a trailing "/".
std::string service_base(Service service);

}  // namespace korvale::http
