#pragma once
// Shared by value.cpp and writers.cpp; not part of json/json.hpp.
#include <vector>

#include "json/value.hpp"

namespace korvale::json::detail {

// Orders one object's members by key bytes, a later duplicate replacing the
// earlier: the parsed-value form of an object.
void sort_unique(std::vector<Member>& ms);

}  // namespace korvale::json::detail
