#pragma once
// A catalog entry as the tests write one: its code, then what they need of
// the rest.
#include <string>
#include <utility>

#include "catalog/catalog.hpp"

namespace korvale::catalog::testing {

inline Entry entry(std::string code, std::string name = "", std::string group = "", bool retired = false) {
    return Entry{std::move(code), std::move(name), std::move(group), retired};
}

}  // namespace korvale::catalog::testing
