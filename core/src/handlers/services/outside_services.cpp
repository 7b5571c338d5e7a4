/*
 * Keeps the session's service pointers under one mutex and hands them out as references. A getter
 * copies the set while locked and checks its own pointer after unlocking, so a missing service
 * throws only when it is asked for.
 */
#include "handlers/services/outside_services.hpp"

#include <string_view>

#include "base/error.hpp"

namespace korvale::handlers {

namespace {

template <class Service>
const Service& wired(const Service* service, std::string_view name) {
    if (!service) throw Error(std::string("no ") + std::string(name) + " service was set for this logbook");
    return *service;
}

}  // namespace

void OutsideServicesSlot::set(const OutsideServices& services) {
    std::lock_guard lock(mutex_);
    // Replaces the whole set: a pointer left null in `services` unsets that service.
    services_ = services;
}

OutsideServices OutsideServicesSlot::get() const {
    std::lock_guard lock(mutex_);
    return services_;
}

const qrz::QrzLogbookService& OutsideServicesSlot::qrz() const { return wired(get().qrz, "QRZ logbook"); }
const eqsl::EqslService& OutsideServicesSlot::eqsl() const { return wired(get().eqsl, "eQSL"); }
const lotw::TqslService& OutsideServicesSlot::tqsl() const { return wired(get().tqsl, "TQSL"); }
const lotw::LotwReportService& OutsideServicesSlot::lotw_report() const {
    return wired(get().lotw_report, "LoTW report");
}

}  // namespace korvale::handlers
