/*
 * Gathers the QRZ, eQSL, TQSL and LoTW report services into one struct of pointers; it owns none
 * of them, so they must outlive every session that holds the struct.
 */
#include "composition/outside_services.hpp"

#include "eqsl/service.hpp"
#include "lotw/report.hpp"
#include "lotw/tqsl.hpp"
#include "qrz/service.hpp"

namespace korvale::composition {

handlers::OutsideServices production_outside_services() {
    return handlers::OutsideServices{.qrz = &qrz::production_qrz_service(),
                                     .eqsl = &eqsl::production_eqsl_service(),
                                     .tqsl = &lotw::production_tqsl_service(),
                                     .lotw_report = &lotw::production_lotw_report_service()};
}

}  // namespace korvale::composition
