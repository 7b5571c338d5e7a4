#pragma once
// The files of an export package: one ADIF file per group of exported
// forms, named from the group's values, its records in start order.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "export/prepare.hpp"
#include "model/export_rule.hpp"
#include "model/qso.hpp"

namespace korvale::exports {

inline constexpr std::size_t kMaxBytes = 67108864;  // 64 MiB, of copies and of output alike
inline constexpr std::size_t kMaxStem = 120;

// The walks read the views' work in id order, which is no order in memory:
// what a view ahead will be read is asked for early, its work and then the
// lists the work points to, so that its lines are there in time. The files'
// records are copied the same way.
inline constexpr std::size_t kAhead = 16;

inline void prefetch(const void* p) { __builtin_prefetch(p); }

struct Member {
    const model::Qso* original;  // owned by the caller's views
    std::string_view adif;       // of the exported form
    Uuid id;
    model::StartKey start_key;
};

struct Group {
    const std::string* packed_key;  // held by the work of its first member
    std::vector<std::string> key;
    std::vector<Member> members;
};

// One ADIF file per group, in key order, its members by start, sorted and
// copied on the workers, into out's contents and its manifest's files.
// Refused when the records ran past the output's budget, or the files
// would.
void write_package_files(PreparedExport& out, std::vector<Group>& groups, const model::ExportRule& rule,
                         bool records_past_budget, UtcTime created, unsigned workers);

}  // namespace korvale::exports
