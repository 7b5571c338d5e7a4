/*
 * Starts a real host on the loopback address and talks to it over HTTP as the page in a browser
 * would. The Host fixture ties the server to a command table, a worker pool and an event hub; its
 * helpers build the secret path and the origin that requests have to show. Commands go in as posts
 * under /ipc/ and come back as JSON replies, while events travel from the hub through the host to
 * a stream that carries the same client name. The tests also cover the asset files, the dialog
 * answers queued over HTTP, and what the page gets when a command cannot run. The message language
 * is shared by the whole process, so the fixture resets it on the way out.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <regex>
#include <thread>

#include "shell/assets.hpp"
#include "shell/browser_host.hpp"
#include "support.hpp"

namespace korvale::shell {
namespace {

// Members are built in the order declared and destroyed in reverse. The table therefore goes
// before the events, pool and launcher it was made from, and host goes last because the hub's
// callback delivers into it. That callback captures `this`, so a Host must stay where it was
// built.
struct Host {
    BrowserHost host;
    testing::FakeLauncher launcher;
    WorkerPool pool;
    EventHub events{[this](Delivery d) { host.deliver(std::move(d)); }};
    CommandTable table{Services{events, pool, launcher, testing::test_sites(), {}}};
    std::string url;

    Host() {
        // The table is filled and attached before start(), so the first request that arrives
        // already finds its commands.
        add_shell_commands(table);
        host.attach(table);
        url = host.start();
    }
    ~Host() {
        host.stop();  // its streams still reach the hub while they close
        pool.shutdown();
        // The language flag outlives this object; a test that switched to English would otherwise
        // change the texts the next one sees.
        set_message_language(0);
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(host.port()); }
    // `rest` brings its own leading slash: "/" gives the page itself, "/events" the stream.
    std::string path(const std::string& rest) const { return "/" + host.secret() + rest; }
    httplib::Client client() const { return httplib::Client("127.0.0.1", host.port()); }
    // `command` goes into the path as it stands, so a caller must percent-encode it first. The
    // headers come from the caller so that a test can leave out the Origin or send a wrong one.
    // The client name c1 is the one the event stream has to use to receive what this client
    // listens for.
    httplib::Result post(const std::string& command, const std::string& body, httplib::Headers headers) const {
        return client().Post(path("/ipc/" + command + "?client=c1").c_str(), headers, body, "text/plain");
    }
};

// A window closed as it opens stops the host before its server listens.
TEST(BrowserHost, StopsRightAfterItStarts) {
    // Whether the stop overtakes the server thread is a matter of timing, hence the fifty rounds.
    for (int i = 0; i < 50; ++i) Host h;  // stops in its destructor
}

TEST(BrowserHost, ServesThePageWithTheHostScriptFirst) {
    Host h;
    EXPECT_EQ(h.url, h.origin() + "/" + h.host.secret() + "/");
    EXPECT_EQ(h.host.secret().size(), 64u);
    auto page = h.client().Get(h.path("/").c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"), std::string(kLoopbackContentPolicy));
    auto host_tag = page->body.find("<script src=\"korvale-host.js\"></script>");
    ASSERT_NE(host_tag, std::string::npos);
    EXPECT_LT(host_tag, page->body.find("type=\"module\""));

    // The page learns where to post its commands from this script, so the ipc path in it has to
    // include the secret.
    auto script = h.client().Get(h.path("/korvale-host.js").c_str());
    ASSERT_TRUE(script);
    EXPECT_NE(script->body.find("\"ipc\":\"/" + h.host.secret() + "/ipc/\""), std::string::npos);
}

TEST(BrowserHost, RefusesRequestsThatDoNotProveTheyComeFromItsPage) {
    Host h;
    const httplib::Headers good = {{"Origin", h.origin()}};
    struct Case {
        std::string name;
        std::string path;
        httplib::Headers headers;
    };
    // Each row spoils one thing. The prefix row sends 63 of the 64 characters, so a comparison
    // that stops at the shorter length would let it through. The localhost row has the right port
    // and still fails, because the Host header must name the numeric address.
    const std::vector<Case> cases = {
        {"no secret", "/index.html", {}},
        {"no secret, command", "/ipc/set_language", good},
        {"wrong secret", "/" + std::string(64, '0') + "/index.html", {}},
        {"secret prefix only", "/" + h.host.secret().substr(0, 63) + "/index.html", {}},
        {"foreign host", h.path("/index.html"), {{"Host", "korvale.example:80"}}},
        {"localhost name", h.path("/index.html"), {{"Host", "localhost:" + std::to_string(h.host.port())}}},
        {"foreign origin", h.path("/index.html"), {{"Origin", "http://evil.example"}}},
    };
    for (const auto& c : cases) {
        // Even the command row is sent as a GET: the missing secret decides the answer before the
        // method matters.
        auto r = h.client().Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->status, 403) << c.name;
    }
    // Commands need the page's origin.
    for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"Origin", "null"}}}) {
        auto r = h.post("set_language", R"({"english":true})", headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403);
    }
    // The posts above asked for English, so a flag that is still off shows that the command did
    // not run, not merely that 403 came back.
    EXPECT_FALSE(english());
}

TEST(BrowserHost, AnswersCommandsFromTheTable) {
    Host h;
    const httplib::Headers good = {{"Origin", h.origin()}};
    auto ok = h.post("set_language", R"({"english":true})", good);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "null");
    EXPECT_TRUE(english());

    auto unknown = h.post("no%20such", "{}", good);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 400);
    EXPECT_EQ(unknown->body, "\"Command no such not found\"");

    // The name is decoded once: what the page encoded is what the table sees.
    auto percent = h.post("100%2541", "{}", good);
    ASSERT_TRUE(percent);
    // %25 stands for the percent sign, so 100%2541 decodes to 100%41. A second decoding would turn
    // %41 into A and look up "100A".
    EXPECT_EQ(percent->body, "\"Command 100%41 not found\"");

    // Bodies must be JSON in UTF-8.
    for (std::string body : {"{", "", "{\"english\":\"\xff\"}"}) {
        auto broken = h.post("set_language", body, good);
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->status, 400);
        EXPECT_EQ(broken->body, "\"the command's arguments are not JSON\"");
    }
    // The flag is still on from the first call, so none of the broken bodies reset it.
    EXPECT_TRUE(english());

    // This body is valid JSON with the wrong type, so the answer names the argument instead of
    // calling the body broken.
    auto refused = h.post("set_language", R"({"english":1.0})", good);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(
        refused->body,
        R"("invalid args `english` for command `set_language`: invalid type: floating point `1.0`, expected a boolean")");
}

// A task the pool drops (it is shutting down) still answers the page's
// request, with an error instead of a broken connection.
// The loopback gains nothing from compression, and the library's brotli
// took seconds over a large reply: command replies go out as written,
// whatever the browser accepts, with the back end's share in Server-Timing.
TEST(BrowserHost, SendsRepliesAsWrittenWithTheirTiming) {
    Host h;
    const httplib::Headers accepts = {{"Origin", h.origin()}, {"Accept-Encoding", "gzip, deflate, br"}};
    // One command that succeeds and one that is unknown, since both kinds of reply must go out
    // unpacked and timed.
    for (auto [command, status] : {std::pair{"set_language", 200}, std::pair{"no_such", 400}}) {
        auto r = h.post(command, R"({"english":true})", accepts);
        ASSERT_TRUE(r) << command;
        EXPECT_EQ(r->status, status) << command;
        EXPECT_FALSE(r->has_header("Content-Encoding")) << command;
        // A length that equals the body shows that the reply was sent whole and unpacked, not in
        // chunks.
        EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size())) << command;
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json") << command;
        // The match covers the whole header: two parts in this order, each with two decimals, such
        // as "answer;dur=0.12, write;dur=0.03".
        EXPECT_TRUE(std::regex_match(r->get_header_value("Server-Timing"),
                                     std::regex(R"(answer;dur=\d+\.\d\d, write;dur=\d+\.\d\d)")))
            << r->get_header_value("Server-Timing");
    }
}

// The page's files are stored packed with brotli: a browser that takes it
// gets the stored bytes as they are, any other the plain file, and neither
// pays for packing at every load.
TEST(BrowserHost, ServesThePagesFilesPackedOnlyToBrowsersThatTakeBrotli) {
    Host h;
    const Asset* largest = nullptr;
    for (const auto& a : assets())
        if (a.key != "/index.html" && (!largest || a.size > largest->size)) largest = &a;
    ASSERT_NE(largest, nullptr);
    struct Case {
        const char* accept;
        bool packed;
    };
    // The coding name is matched without regard to case, and a q of zero in either spelling means
    // the browser does not take it. "brotli" is not the name of the coding, which is "br". The
    // last row adds no Accept-Encoding of its own.
    for (auto [accept, packed] : {Case{"gzip, deflate, br", true}, Case{"BR;q=0.5", true}, Case{"br;q=0", false},
                                  Case{"br;q=0.000", false}, Case{"gzip, brotli", false}, Case{"", false}}) {
        auto client = h.client();
        // By default the client unpacks what it receives; the comparison with the stored bytes
        // needs them as they were sent.
        client.set_decompress(false);
        httplib::Headers headers;
        if (*accept) headers.emplace("Accept-Encoding", accept);
        auto file = client.Get(h.path(std::string(largest->key)).c_str(), headers);
        ASSERT_TRUE(file) << accept;
        EXPECT_EQ(file->status, 200) << accept;
        EXPECT_EQ(file->get_header_value("Content-Type"), largest->mime) << accept;
        // Expected on plain and packed replies alike, so that a cache does not hand one browser
        // the form meant for another.
        EXPECT_EQ(file->get_header_value("Vary"), "Accept-Encoding") << accept;
        if (packed) {
            EXPECT_EQ(file->get_header_value("Content-Encoding"), "br") << accept;
            // EXPECT_TRUE on the comparison keeps a failure from printing two large bodies.
            EXPECT_TRUE(file->body == largest->packed) << accept;
        } else {
            EXPECT_FALSE(file->has_header("Content-Encoding")) << accept;
            EXPECT_TRUE(file->body == contents(*largest)) << accept;
        }
    }
}

TEST(BrowserHost, AnswersATaskThatNeverRuns) {
    Host h;
    h.table.add({"logbooks", Runs::task, [](const Call&, Services&) -> json::Value { return nullptr; }, std::nullopt});
    // With the pool stopped first, the posted task is dropped unrun. The fixture's destructor
    // calls shutdown() again, so the pool has to bear a second call.
    h.pool.shutdown();
    auto r = h.post("logbooks", "{}", {{"Origin", h.origin()}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(r->body, "\"the command ended without an answer\"");
}

TEST(BrowserHost, PushesEventsToThePagesStream) {
    Host h;
    const httplib::Headers good = {{"Origin", h.origin()}};
    auto listen =
        h.post("plugin:event|listen", R"({"event":"korvale-progress","target":{"kind":"Any"},"handler":3})", good);
    ASSERT_TRUE(listen);
    ASSERT_EQ(listen->status, 200);
    // Emitted before the stream connects: kept for it.
    h.events.emit("korvale-progress", json::parse_value(R"({"stage":"save","done":1,"total":2})"));

    std::string received;
    // The stream stays open, so the receiver ends the Get itself by returning false. The test then
    // judges what was received and not the result in `stream`.
    auto stream = h.client().Get(h.path("/events?client=c1").c_str(), [&](const char* data, std::size_t n) {
        received.append(data, n);
        return received.find("\n\n") == std::string::npos || received.rfind(": keep-alive", 0) == 0;
    });
    auto at = received.find("data: ");
    ASSERT_NE(at, std::string::npos) << received;
    // The id is the number the listen call answered, written unquoted. The payload's members come
    // out sorted by name, done, stage, total, although they were emitted as stage, done, total.
    EXPECT_EQ(received.substr(at, received.find("\n\n", at) - at),
              R"(data: {"handler":3,"event":"korvale-progress","id":)" + listen->body +
                  R"(,"payload":{"done":1,"stage":"save","total":2}})");
}

// The test hook stands where the person answers a dialog: answers are
// queued under the secret and the page's origin, taken in order, and a
// dialog with none queued fails; the dialogs shown can be read back.
TEST(BrowserHost, TheChooserHookAnswersDialogsInOrder) {
    Host h;
    // Set before the first request, because the command below reads the chooser from the services
    // when it runs.
    h.table.services().chooser = h.host.chooser();
    // A dialog command as the table runs it, answering what was chosen.
    h.table.add({"pick_tqsl", Runs::task,
                 [](const Call&, Services& s) -> json::Value {
                     ChooserRequest r;
                     r.proposed_name = "x.adi";
                     const ChooserAnswer a = s.chooser->choose(r);
                     if (a.kind == ChooserAnswer::Kind::cancelled) return nullptr;
                     return json::Value(a.text);
                 },
                 std::nullopt});
    const httplib::Headers good = {{"Origin", h.origin()}};
    // Takes the full path instead of adding the secret, so that the rows below can send a missing
    // or wrong one.
    auto choose = [&](const std::string& path, const std::string& body, const httplib::Headers& headers) {
        return h.client().Post(path.c_str(), headers, body, "application/json");
    };
    // Under the secret, from the page's origin only.
    for (const auto& [path, headers] : std::vector<std::pair<std::string, httplib::Headers>>{
             {"/test/choose", good},
             {"/" + std::string(64, '0') + "/test/choose", good},
             {h.path("/test/choose"), {}},
             {h.path("/test/choose"), {{"Origin", "http://evil.example"}}}}) {
        auto r = choose(path, R"({"path":"/a"})", headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 403) << path;
    }
    // A refused post must leave nothing behind, or a later dialog would take its answer.
    EXPECT_EQ(h.host.chooser()->queued(), 0u);
    // An answer needs exactly one usable key: a path that is not a string, a cancel that is false,
    // a path together with a cancel, an unknown key and an array are all turned down.
    for (std::string body : {"", "{}", R"({"path":7})", R"({"cancel":false})", R"({"path":"/a","cancel":true})",
                             R"({"file":"/a"})", "[\"/a\"]"}) {
        auto r = choose(h.path("/test/choose"), body, good);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << body;
    }
    EXPECT_EQ(h.host.chooser()->queued(), 0u);

    for (std::string body : {R"({"path":"/home/op/a.adi"})", R"({"cancel":true})", R"({"url":"file:///b.adi"})"}) {
        auto r = choose(h.path("/test/choose"), body, good);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << body;
    }
    EXPECT_EQ(h.host.chooser()->queued(), 3u);
    // The answers come back first in, first out. A cancelled dialog is null and a success, not a
    // failure, and the URL is passed on unchanged.
    for (const char* expected : {"\"/home/op/a.adi\"", "null", "\"file:///b.adi\""}) {
        auto r = h.post("pick_tqsl", "{}", good);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->body, expected);
    }
    auto none = h.post("pick_tqsl", "{}", good);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 400);
    EXPECT_EQ(none->body, "\"" + std::string(kNothingQueued) + "\"");

    auto shown = h.client().Get(h.path("/test/dialogs").c_str());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    const json::Value dialogs = json::parse_value(as_bytes(shown->body));
    // Three answered dialogs and the one that failed for want of an answer: a dialog is recorded
    // even when nothing was queued for it.
    ASSERT_EQ(dialogs.items().size(), 4u);
    EXPECT_EQ(dialogs.items()[0].find("proposed_name")->as_string(), "x.adi");
    // Reading the dialogs back takes the secret but no Origin header, as the accepted request
    // above shows.
    EXPECT_EQ(h.client().Get(("/" + std::string(64, '0') + "/test/dialogs").c_str())->status, 403);
}

}  // namespace
}  // namespace korvale::shell
