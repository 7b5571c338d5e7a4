/*
 * Looks up a service's base address in a fixed table, unless a non-empty environment variable
 * replaces it. The environment is read on each call, so nothing is cached.
 */
#include "http/services.hpp"

#include <cstdlib>

#include "base/text.hpp"

namespace korvale::http {

namespace {

struct ServiceEntry {
    Service service;
    std::string_view name;  // the enumerator, upper-cased in the variable's name
    std::string_view base;
};

// Every enumerator of Service has a row here; one added without a row would get an empty base
// address.
constexpr ServiceEntry kServices[] = {
    {Service::qrz_xml, "qrz_xml", "https://xmldata.qrz.com"},
    {Service::hamqth, "hamqth", "https://www.hamqth.com"},
    {Service::pota, "pota", "https://api.pota.app"},
    {Service::wwff, "wwff", "https://spots.wwff.co"},
    {Service::update, "update", "https://updates.korvale.org"},
    {Service::qrz_logbook, "qrz_logbook", "https://logbook.qrz.com"},
    {Service::eqsl, "eqsl", "https://www.eqsl.cc"},
    {Service::lotw, "lotw", "https://lotw.arrl.org"},
    {Service::programs, "programs", "https://programs.korvale.org"},
    {Service::basemap, "basemap", "https://maps.korvale.org"},
};

}  // namespace

std::string service_base(Service service) {
    for (const auto& entry : kServices) {
        if (entry.service != service) continue;
        const std::string variable = "KORVALE_SERVICE_" + text::ascii_upper(entry.name);
        if (const char* value = std::getenv(variable.c_str()); value && *value) {
            // The slashes are cut to keep the form the header promises. A value of slashes alone
            // ends up empty and falls back to the table's address.
            std::string_view base = value;
            while (base.ends_with('/')) base.remove_suffix(1);
            if (!base.empty()) return std::string(base);
        }
        return std::string(entry.base);
    }
    return {};
}

}  // namespace korvale::http
