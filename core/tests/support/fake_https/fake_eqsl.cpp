// The fake eQSL. It reads the multipart form, the query and the ADIF on its
// own (a few lines each), so that the tests hold the client against an
// independent reading rather than against the client's own code.
#include "support/fake_eqsl.hpp"

#include <cctype>
#include <mutex>

namespace korvale::testing_support {

namespace {

// Both paths are registered as route keys in the FakeEqsl constructor. Routes are looked up by
// exact path without the query, so a client that adds a slash or changes a letter's case gets the
// 404 of an unknown route.
constexpr std::string_view kUpload = "/qslcard/ImportADIF.cfm";
constexpr std::string_view kInbox = "/qslcard/DownloadInBox.cfm";

// A name the query lacks is simply absent from the map, and the caller's operator[] then reads it
// as an empty string.
std::map<std::string, std::string> read_query(std::string_view query) {
    std::map<std::string, std::string> out;
    for (auto& [name, value] : read_form(query)) out[std::move(name)] = std::move(value);  // the last of a name wins
    return out;
}

// Every record after the header: <NAME:length[:type]>value ... <eor>.
std::vector<FakeAdifRecord> read_adif(std::string_view text) {
    std::vector<FakeAdifRecord> records;
    FakeAdifRecord current;
    // Header mode is on only if an <eoh> exists somewhere. A file without one starts straight with
    // its records, and waiting for a header end there would lose them all.
    bool in_header = fake_lower(std::string(text)).find("<eoh>") != std::string::npos;
    std::size_t i = 0;
    // Text between tags is skipped. In "<CALL:6>N0CALL<EOR>" the tag closes at 7, the value is
    // read from 8 and the search goes on at 14, where <EOR> starts.
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::size_t close = text.find('>', i);
        if (close == std::string_view::npos) break;
        const std::string tag(text.substr(i + 1, close - i - 1));
        i = close + 1;
        const std::size_t colon = tag.find(':');
        if (colon == std::string::npos) {
            if (fake_upper(tag) == "EOH") {
                in_header = false;
                // Header fields such as PROGRAMID were collected like any other and must not leak
                // into the first record.
                current.clear();
            } else if (fake_upper(tag) == "EOR" && !in_header) {
                records.push_back(std::move(current));
                // A moved-from map has unspecified contents, so it is emptied before the next
                // record is read into it.
                current.clear();
            }
            continue;
        }
        const std::string rest = tag.substr(colon + 1);
        // The optional type after a second colon is dropped: "8:D" gives length 8. std::stoul
        // throws when there are no digits.
        const std::size_t length = std::stoul(rest.substr(0, rest.find(':')));
        current[fake_upper(tag.substr(0, colon))] = std::string(text.substr(i, length));
        // Jumping over the value by its declared length keeps a '<' inside it from being taken for
        // a tag. A length past the end takes what is left, and the next find then ends the loop.
        i += length;
    }
    // Fields after the last <EOR> are not returned, as a record counts only once it is closed.
    return records;
}

// A part with a file name is treated as the ADIF file and also stays in parts with its raw text.
// With several such parts the last one sets the records.
FakeEqslUpload read_upload(const RecordedRequest& request) {
    FakeEqslUpload upload;
    upload.content_type = request.header("Content-Type");
    for (const auto& part : request.form) {
        upload.parts[part.name] = part.content;
        if (part.filename.empty()) continue;
        upload.file_name = part.filename;
        upload.file_type = part.content_type;
        upload.records = read_adif(part.content);
    }
    return upload;
}

// Times are compared to the minute, so "120030" and "1200" match, and the other fields without
// regard to case, so "20m" equals "20M". A field missing from both records counts as equal.
bool same_eqsl_contact(const FakeAdifRecord& a, const FakeAdifRecord& b) {
    for (const char* name : {"CALL", "QSO_DATE", "BAND", "MODE"})
        if (fake_upper(fake_field(a, name)) != fake_upper(fake_field(b, name))) return false;
    return fake_field(a, "TIME_ON").substr(0, 4) == fake_field(b, "TIME_ON").substr(0, 4);
}

std::string adif_file(const std::vector<FakeAdifRecord>& cards) {
    std::string out = "eQSL inbox\n<PROGRAMID:4>eQSL<EOH>\n";
    for (const FakeAdifRecord& card : cards) {
        // The length is in bytes, as ADIF readers count past the value by it: CALL with N0CALL
        // becomes "<CALL:6>N0CALL". Fields come out in the map's alphabetical order.
        for (const auto& [name, value] : card) out += "<" + name + ":" + std::to_string(value.size()) + ">" + value;
        out += "<EOR>\n";
    }
    return out;
}

std::string page(std::string_view content) {
    return "<HTML><HEAD><TITLE>eQSL</TITLE></HEAD>\r\n<BODY>\r\n" + std::string(content) + "\r\n</BODY></HTML>\r\n";
}

}  // namespace

// Shared by the route handlers, which run on the server's threads, and the test's own thread. The
// route methods take the mutex themselves; finish and login expect it to be held already, since
// std::mutex cannot be locked twice by one thread.
struct FakeEqsl::State {
    struct Account {
        std::string password;
        std::vector<FakeAdifRecord> cards;
        std::vector<FakeAdifRecord> taken;
    };
    mutable std::mutex mutex;
    std::map<std::string, Account> accounts;
    FakeEqslSwitches switches;
    std::vector<FakeEqslUpload> uploads;

    // Refusals go through here too, so they carry status 200 and only the page text tells them
    // from a success. The slow delay is merely noted in the route; FakeHttps waits it out after
    // the mutex here is released.
    Route finish(std::string body) const {
        Route route{.body = std::move(body), .content_type = "text/html; charset=utf-8"};
        route.hold_head = switches.slow;
        return route;
    }

    // The user name is matched in any case because accounts are keyed in upper case, while the
    // password must match exactly. The pointer stays valid while other accounts are added, as map
    // nodes do not move.
    Account* login(const std::string& user, const std::string& password) {
        if (switches.wrong_password) return nullptr;
        const auto it = accounts.find(fake_upper(user));
        return it == accounts.end() || it->second.password != password ? nullptr : &it->second;
    }

    Route upload(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        // Checked before anything is read, so an upload answered this way does not show up in
        // uploads().
        if (switches.html_error) return Route::html_error(*switches.html_error);
        FakeEqslUpload read = read_upload(request);
        // Recorded before the login, so uploads with a bad password can be inspected too. A copy
        // is stored because the lookups below insert empty entries for missing parts, which must
        // not appear as sent.
        uploads.push_back(read);
        Account* account = login(read.parts["EQSL_USER"], read.parts["EQSL_PSWD"]);
        if (!account) return finish(page("Error: No match on eQSL_User/eQSL_Pswd for date range<BR>"));
        std::string lines;
        std::size_t added = 0;
        bool refused = false;
        // A pass of its own, because a refused record may come last in the file and still has to
        // stop the ones before it from being taken.
        for (const FakeAdifRecord& record : read.records)
            refused = refused || switches.refused_calls.contains(fake_field(record, "CALL"));
        const bool take_none = refused && switches.refusal_takes_none;
        for (const FakeAdifRecord& record : read.records) {
            const std::string call = fake_field(record, "CALL");
            const std::string said = "Y=" + fake_field(record, "QSO_DATE").substr(0, 4) + " " + call + " " +
                                     fake_field(record, "BAND") + " " + fake_field(record, "MODE");
            if (switches.refused_calls.contains(call)) {
                lines += "Warning: " + said + " Bad record: Invalid CALL<BR>\r\n";
                continue;
            }
            // Placed after the refusal check so that refused records are still named, and before
            // the rest so that the others leave neither a line nor a count.
            if (take_none) continue;
            if (switches.uncounted_calls.contains(call)) {
                if (switches.uncounted_warning)
                    lines += "Warning: " + said + " " + *switches.uncounted_warning + "<BR>\r\n";
                continue;
            }
            // The outbox already holds the records taken earlier from this same file, so a contact
            // given twice in one upload is added once and reported once.
            bool duplicate = false;
            for (const FakeAdifRecord& held : account->taken) duplicate = duplicate || same_eqsl_contact(held, record);
            if (duplicate) {
                lines += "Warning: " + said + " Bad record: Duplicate<BR>\r\n";
                continue;
            }
            account->taken.push_back(record);
            ++added;
        }
        // The total covers all records read, whatever became of them: three records with one
        // refused and one duplicate give "Result: 1 out of 3 records added".
        return finish(page("<CENTER>Result: " + std::to_string(added) + " out of " +
                           std::to_string(read.records.size()) + " records added</CENTER><BR>\r\n" + lines));
    }

    Route inbox(const RecordedRequest& request) {
        std::lock_guard lock(mutex);
        if (switches.html_error) return Route::html_error(*switches.html_error);
        auto query = read_query(request.query);
        const std::string user = query["UserName"];
        if (!login(user, query["Password"]))
            return finish(page("Error: You have entered an invalid Password or UserName"));
        // Cannot throw here, because login has just found this same upper-case key under the same
        // lock.
        const Account& account = accounts.at(fake_upper(user));
        if (switches.empty_inbox || account.cards.empty())
            return finish(page("You have no log entries for the date range requested"));
        // The link is relative to the inbox page: "../downloadedfiles/sp5abc.adi" seen from
        // /qslcard/ leads to /downloadedfiles/sp5abc.adi, the lower-case path add_account
        // registers.
        const std::string link = switches.link.value_or("../downloadedfiles/" + fake_lower(user) + ".adi");
        return finish(
            page("Your ADIF log file has been built and is ready.<BR><LI><A HREF=\"" + link + "\">.ADI file</A>"));
    }

    // The file is built anew for each request, so cards added after the account was created are
    // included. The user must be the upper-case key, which add_account's handler passes.
    Route file(const std::string& user) {
        std::lock_guard lock(mutex);
        if (switches.html_error) return Route::html_error(*switches.html_error);
        Route route{.body = adif_file(accounts.at(user).cards), .content_type = "text/plain"};
        route.truncate_after = switches.cut_download;
        route.hold_head = switches.slow;
        return route;
    }
};

FakeEqsl::FakeEqsl(const TestAuthority& authority) : state_(std::make_shared<State>()), server_(authority) {
    // The handlers hold the state by shared pointer rather than through this object, so it lives
    // as long as any route that uses it.
    auto state = state_;
    server_.route("POST", std::string(kUpload),
                  Route{.handler = [state](const RecordedRequest& r) { return state->upload(r); }});
    server_.route("GET", std::string(kInbox),
                  Route{.handler = [state](const RecordedRequest& r) { return state->inbox(r); }});
}

FakeEqsl::~FakeEqsl() = default;

std::string FakeEqsl::origin() const { return server_.origin(); }

// Calling it again for the same user changes the password and keeps the cards and the outbox. The
// lock ends before the route is registered, which takes the server's own mutex.
void FakeEqsl::add_account(std::string user, std::string password) {
    user = fake_upper(std::move(user));
    {
        std::lock_guard lock(state_->mutex);
        state_->accounts[user].password = std::move(password);
    }
    auto state = state_;
    server_.route("GET", "/downloadedfiles/" + fake_lower(user) + ".adi",
                  Route{.handler = [state, user](const RecordedRequest&) { return state->file(user); }});
}

// The account must have been added first; at() throws std::out_of_range for an unknown user.
void FakeEqsl::add_card(const std::string& user, FakeAdifRecord card) {
    std::lock_guard lock(state_->mutex);
    state_->accounts.at(fake_upper(user)).cards.push_back(std::move(card));
}

// Replaces the whole set, so a switch left out goes back to its default. Requests handled from
// then on see the new set.
void FakeEqsl::set_switches(FakeEqslSwitches switches) {
    std::lock_guard lock(state_->mutex);
    state_->switches = std::move(switches);
}

std::vector<FakeEqslUpload> FakeEqsl::uploads() const {
    std::lock_guard lock(state_->mutex);
    return state_->uploads;
}

// Returns a copy made under the lock, so the test can read it while uploads go on. An unknown user
// throws.
std::vector<FakeAdifRecord> FakeEqsl::taken(const std::string& user) const {
    std::lock_guard lock(state_->mutex);
    return state_->accounts.at(fake_upper(user)).taken;
}

}  // namespace korvale::testing_support
