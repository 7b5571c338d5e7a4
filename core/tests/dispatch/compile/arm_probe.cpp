// Compiled, never run, by the build-failure tests of dispatch/module.cmake: a
// kind without its arm must fail to build, naming the kind, and the same
// kind with its arm must build.
#include <string>

#include "dispatch/kind_arms.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::dispatch::probe {

struct CountCalls {
    static constexpr requests::KindFacts facts{"count_calls", requests::Area::contacts, requests::Changes::nothing};
    bool operator==(const CountCalls&) const = default;
};
#ifdef KORVALE_PROBE_ARM
inline std::string arm(Session&, CountCalls&&) { return "counted"; }
#endif

// What the entry's table asks of each kind (arm_thunk): a kind outside the
// request cannot take a row of the table itself.
static_assert(sizeof(kind_has_an_arm<CountCalls>) > 0);

}  // namespace korvale::dispatch::probe
