#pragma once
// eQSL faked on 127.0.0.1 over the FakeHttps kit. The upload
// (POST /qslcard/ImportADIF.cfm, a multipart form) adds the records it is
// given to the account's outbox and answers with eQSL's result page; the
// inbox (GET /qslcard/DownloadInBox.cfm?UserName=..&Password=..) answers
// with the page that links the account's card file, which it then serves.
// Switches make it refuse every login, hold an empty inbox, cut the file
// short, answer an HTML error page, refuse or leave out chosen calls (and
// with a refusal take nothing of the file), or answer slowly.
//
//   TestAuthority ca;
//   FakeEqsl eqsl(ca);
//   eqsl.add_account("SP5ABC", "secret pass");
//   eqsl.add_card("SP5ABC", {{"CALL", "N0CALL"}, {"QSO_DATE", "20240501"}, {"TIME_ON", "1200"}, ...});
//   auto service = eqsl::eqsl_service(http::curl_client_trusting(ca.ca_file()), eqsl.origin());
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_https.hpp"

namespace korvale::testing_support {

using FakeAdifRecord = std::map<std::string, std::string>;  // upper-case field names

// One upload as the fake read it.
struct FakeEqslUpload {
    std::string content_type;  // the request's header
    // The form parts by name, and the file part's file name and type.
    std::map<std::string, std::string> parts;
    std::string file_name, file_type;
    std::vector<FakeAdifRecord> records;  // of the file part
};

struct FakeEqslSwitches {
    bool wrong_password = false;  // every login refused, as eQSL words it
    bool empty_inbox = false;     // the inbox page reports no entries
    // The card file declares its whole length, sends this many bytes, closes.
    std::optional<std::size_t> cut_download{};
    // Every answer an HTML error page with this status.
    std::optional<int> html_error{};
    // Uploaded records of these calls are refused as bad records.
    std::set<std::string> refused_calls{};
    // A file that holds a refused record takes none of its records: its
    // result line counts none, and only the refusals are named.
    bool refusal_takes_none = false;
    // Uploaded records of these calls are neither taken nor refused: the
    // result line leaves them out, and a warning line with this text, when
    // given, names them.
    std::set<std::string> uncounted_calls{};
    std::optional<std::string> uncounted_warning{};
    // Every answer's head held back this long.
    std::optional<std::chrono::milliseconds> slow{};
    // The page's link, in place of the account's file (to test the link check).
    std::optional<std::string> link{};
};

class FakeEqsl {
public:
    explicit FakeEqsl(const TestAuthority& authority);
    ~FakeEqsl();
    FakeEqsl(const FakeEqsl&) = delete;
    FakeEqsl& operator=(const FakeEqsl&) = delete;

    std::string origin() const;
    FakeHttps& server() { return server_; }

    void add_account(std::string user, std::string password);
    // A card other stations sent to the account, served in its inbox file.
    void add_card(const std::string& user, FakeAdifRecord card);
    void set_switches(FakeEqslSwitches switches);

    std::vector<FakeEqslUpload> uploads() const;
    // What the account's outbox holds: the records taken, without duplicates.
    std::vector<FakeAdifRecord> taken(const std::string& user) const;
    std::vector<RecordedRequest> requests() const { return server_.requests(); }

private:
    struct State;
    std::shared_ptr<State> state_;
    FakeHttps server_;
};

}  // namespace korvale::testing_support
