// A back end of its own for the field-mode tests that kill it: opens the
// logbook in <folder> (identity in the Secret Service the tests run under),
// runs one field-mode request and prints "answer <compact JSON>" or
// "error: <full text>", then waits to be killed.
//   field_peer <folder> <request JSON>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "platform/secure_storage.hpp"
#include "requests/field.hpp"
#include "support/peer_program.hpp"

using namespace korvale;

namespace {

int run(const std::vector<std::string>& args) {
    if (args.size() != 2) throw Error("usage: field_peer <folder> <request JSON>");
    auto session = std::make_shared<composition::HandledSession>(args[0], platform::system_identity_store());
    const json::Value call = json::parse_value(R"({"request":)" + args[1] + "}");
    try {
        const json::Value reply =
            dispatch::run_field_request(*session, requests::field::field_request_from_invoke(&call));
        std::cout << "answer " << json::write_compact(reply) << std::endl;
    } catch (const Error& e) {
        std::cout << "error: " << e.full_text() << std::endl;
    }
    for (;;) pause();
}

}  // namespace

int main(int argc, char** argv) { return testing_support::peer_main(argc, argv, run); }
