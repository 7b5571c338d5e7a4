#include "composition/opening_steps.hpp"

#include "qrz/receipts.hpp"
#include "store/meta_keys.hpp"

namespace korvale::composition {

namespace {

// In the order they came: a later step may rely on an earlier one.
constexpr logbooks::OpeningStep kOpeningSteps[] = {
    // Confirmed receipts kept by earlier versions become QRZ confirmations.
    {store::meta_key::qrz_receipts_adopted, &qrz::adopt_qrz_receipts},
};

}  // namespace

std::span<const logbooks::OpeningStep> store_opening_steps() { return kOpeningSteps; }

}  // namespace korvale::composition
