// The one compiled copy of the readers and writers of the membership
// records and their envelopes (json/instances.hpp).
#include "crypto/envelope.hpp"
#include "crypto/records.hpp"

KORVALE_JSON_INSTANTIATE(korvale::crypto::Device)
KORVALE_JSON_INSTANTIATE(korvale::crypto::Grant)
KORVALE_JSON_INSTANTIATE(korvale::crypto::Revocation)
KORVALE_JSON_INSTANTIATE(korvale::crypto::RouteRecord)
KORVALE_JSON_INSTANTIATE(korvale::crypto::Signed<korvale::crypto::Grant>)
KORVALE_JSON_INSTANTIATE(korvale::crypto::Signed<korvale::crypto::Revocation>)
