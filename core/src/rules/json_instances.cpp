// The one compiled copy of the readers and writers of rule packs and their
// parts (json/instances.hpp).
#include "rules/rule_pack.hpp"

KORVALE_JSON_INSTANTIATE(korvale::rules::Presentation)
KORVALE_JSON_INSTANTIATE(korvale::rules::Logging)
KORVALE_JSON_INSTANTIATE(korvale::rules::ReferenceFormat)
KORVALE_JSON_INSTANTIATE(korvale::rules::FieldValues)
KORVALE_JSON_INSTANTIATE(korvale::rules::CountedField)
KORVALE_JSON_INSTANTIATE(korvale::rules::Scoring)
KORVALE_JSON_INSTANTIATE(korvale::rules::Requirements)
KORVALE_JSON_INSTANTIATE(korvale::rules::RulePack)
