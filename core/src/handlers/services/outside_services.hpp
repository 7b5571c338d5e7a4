#pragma once
// The outside services a logbook's requests talk to, as service objects:
// QRZ's logbook, eQSL, TQSL and LoTW's reports. Whoever builds the session
// puts them in its slot (the production ones, or a test's fakes); the
// requests take them from there.
#include <mutex>

#include "eqsl/service.hpp"
#include "lotw/report.hpp"
#include "lotw/tqsl.hpp"
#include "qrz/service.hpp"

namespace korvale::handlers {

struct OutsideServices {
    const qrz::QrzLogbookService* qrz = nullptr;
    const eqsl::EqslService* eqsl = nullptr;
    const lotw::TqslService* tqsl = nullptr;
    const lotw::LotwReportService* lotw_report = nullptr;
};

// A session slot. The services outlive the session; asking for one that was
// never set is a wiring fault, thrown as an error.
class OutsideServicesSlot {
public:
    void set(const OutsideServices& services);
    const qrz::QrzLogbookService& qrz() const;
    const eqsl::EqslService& eqsl() const;
    const lotw::TqslService& tqsl() const;
    const lotw::LotwReportService& lotw_report() const;

private:
    OutsideServices get() const;

    mutable std::mutex mutex_;
    OutsideServices services_;
};

}  // namespace korvale::handlers
