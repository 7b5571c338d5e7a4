#pragma once
// Callsign to DXCC entity, and the country fields of a contact filled from
// its callsign and its DXCC number. Pure: the fillers change only the
// contact they are given, and only fields that are blank (absent, or empty
// after trimming white space).
#include <optional>
#include <string_view>

#include "cty/country_table.hpp"
#include "model/qso.hpp"

namespace korvale::cty {

// The entity of a callsign in the built-in table, or none: for texts that
// are not callsigns, maritime and aeronautical mobiles (/MM, /AM), and
// callsigns no prefix covers. Portable suffixes (/P, /QRP, ...) are dropped,
// another call area (/4) moves the area digit, and of a slashed callsign
// the shortest part that is not all digits decides (DL/SP9XYZ is Germany).
// Pinned by the EntityForCall tables of callsign_country_test.cpp.
std::optional<CountryEntry> cty_entity_for_call(std::string_view callsign);
std::optional<CountryEntry> cty_entity_for_call(const CountryTable& table, std::string_view callsign);

// Writes the blank ones of DXCC, CONT, CQZ and ITUZ from the callsign's
// entity, unless a DXCC the contact already has names another entity, then
// COUNTRY as cty_fill_country does. True when any field was written.
bool cty_fill_fields(model::Qso& qso);
bool cty_fill_fields(const CountryTable& table, const DxccNames& names, model::Qso& qso);

// Writes a blank COUNTRY from the entity name of the contact's DXCC field
// (its trimmed text, compared as text: "0291" is no code). True when written.
bool cty_fill_country(model::Qso& qso);
bool cty_fill_country(const DxccNames& names, model::Qso& qso);

}  // namespace korvale::cty
