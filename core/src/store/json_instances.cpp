// The one compiled copy of the readers and writers of events and their
// envelopes (json/instances.hpp).
#include "store/event.hpp"

KORVALE_JSON_INSTANTIATE(korvale::store::Event)
KORVALE_JSON_INSTANTIATE(korvale::crypto::Signed<korvale::store::Event>)
