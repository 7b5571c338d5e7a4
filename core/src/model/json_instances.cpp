// The one compiled copy of the readers and writers of the records that
// most units read or write (json/instances.hpp).
#include "model/confirmation_json.hpp"
#include "model/erased_event_json.hpp"
#include "model/export_rule.hpp"
#include "model/qso_json.hpp"
#include "model/rule_filter.hpp"

KORVALE_JSON_INSTANTIATE(korvale::model::Reference)
KORVALE_JSON_INSTANTIATE(korvale::model::Qso)
KORVALE_JSON_INSTANTIATE(korvale::model::ErasedEvent)
KORVALE_JSON_INSTANTIATE(korvale::model::Confirmation)
KORVALE_JSON_INSTANTIATE(korvale::model::RuleFilter)
KORVALE_JSON_INSTANTIATE(korvale::model::ExportRule)
