// A back end that sends every waiting contact of a logbook to eQSL:
// arguments <logbook folder> <service origin> <authority file>; it prints
// "sending" before the first upload and "sent added=N" at the end. Its
// standard error joins its output, so the test sees whatever it logs.
#include <unistd.h>

#include <iostream>

#include "eqsl/send.hpp"
#include "http/client.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "support/peer_program.hpp"

int main(int argc, char** argv) {
    using namespace korvale;
    dup2(STDOUT_FILENO, STDERR_FILENO);
    return testing_support::peer_main(argc, argv, [](const std::vector<std::string>& args) {
        if (args.size() != 3) throw Error("usage: send_peer FOLDER ORIGIN CA");
        store::Store store = logbooks::open_store(args[0], platform::system_identity_store());
        const eqsl::EqslService service = eqsl::eqsl_service(http::curl_client_trusting(args[2]), args[1]);
        std::cout << "sending" << std::endl;
        const auto result = eqsl::eqsl_send(store, service, std::nullopt, "2024-06-30", {});
        std::cout << "sent added=" << result.added << std::endl;
        return 0;
    });
}
