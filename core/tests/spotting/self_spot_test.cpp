/*
 * Checks the self-spot command without a network, from the form to the answer the operator sees.
 * The early tests take the steps one at a time: shapes, kilohertz text, normalizing, form
 * problems, the body, and reading the service's text and status. The later ones join them, running
 * post_pota_spot with senders made from lambdas and the HTTP exchange with a fake client that
 * records its request and plays back a prepared result. Messages are compared as text, so tests
 * that switch to Polish do so after their English checks.
 */
#include "spotting/self_spot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.hpp"

namespace korvale::spotting {
namespace {

class SelfSpot : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    // Some tests end with the language at 0; setting it back keeps that from reaching tests of
    // other fixtures that run later in the same process.
    void TearDown() override { set_message_language(1); }
};

// Passes check_spot_form as it stands, although pota_reference_shape_ok refuses "sp-0123" in lower
// case: the form check works on normalized values.
Spot valid_spot() { return Spot{"sp9abc/p", "sp9xyz", 14'285'500, "ssb", "sp-0123", " QRV "}; }

TEST_F(SelfSpot, CallsignAndReferenceShapes) {
    // A call needs both a letter and a digit, so "ABC" and "123" fail. The longest one taken has
    // 20 characters: "A", 18 times "B" and "1" pass, and one more "B" makes 21 and fails. Twenty
    // times "A" fails for want of a digit, not for its length. A slash may appear, a dash may not.
    const std::vector<std::pair<std::string, bool>> calls{
        {"N0CALL/P", true},
        {"SP9ABC", true},
        {"ABC", false},
        {"123", false},
        {"N0 CALL", false},
        {"SP", false},
        {"S9A", true},
        {std::string(20, 'A') + "", false},
        {"SP9-ABC", false},
        {"SP9ÄBC", false},
        {"", false},
        {"sp9abc", true},
        {"A" + std::string(18, 'B') + "1", true},
        {"A" + std::string(19, 'B') + "1", false},
    };
    for (const auto& [text, ok] : calls) EXPECT_EQ(callsign_shape_ok(text), ok) << text;

    // The part before the dash has one to four characters: "K" and "ABCD" pass, "ABCDE" does not.
    // Four or five digits may follow; "K-TEST" passes without any, while "K-TES" does not. Unlike
    // a call, a reference in lower case is refused, so text has to be upper-cased before it is
    // tested.
    const std::vector<std::pair<std::string, bool>> references{
        {"SP-0123", true},     {"US-12345", true}, {"K-TEST", true},     {"K-TES", false},  {"sp-0123", false},
        {"ABCDE-1234", false}, {"SP-123", false},  {"SP-123456", false}, {"SP0123", false}, {"SP-01A3", false},
        {"-0123", false},      {"S1-0123", true},  {"SP-0123-1", false}, {"", false},       {"ABCD-12345", true},
    };
    for (const auto& [text, ok] : references) EXPECT_EQ(pota_reference_shape_ok(text), ok) << text;
}

TEST_F(SelfSpot, KilohertzTextCutsBelowTenHertz) {
    // Digits below 10 Hz are cut, not rounded: 14'285'019 Hz is 14285 kHz and 019 Hz, of which
    // "01" stays, and 475'999 gives 475.99, not 476. Zeros at the end go, and the point with them
    // when nothing is left, so 475'009 gives "475". A zero in the middle stays, as in 7074.05.
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {14'074'000, "14074"},
        {7'074'250, "7074.25"},
        {14'285'500, "14285.5"},
        {7'074'050, "7074.05"},
        {14'285'005, "14285"},
        {14'285'019, "14285.01"},
        {475'009, "475"},
        {475'010, "475.01"},
        {475'100, "475.1"},
        {475'999, "475.99"},
        {0, "0"},
        {475'005, "475"},
    };
    for (const auto& [hz, khz] : cases) EXPECT_EQ(frequency_khz_text(hz), khz) << hz;
}

TEST_F(SelfSpot, NormalizeTrimsAndUpperCasesAllButTheComment) {
    // Trimming takes Unicode white space too: the spotter starts with a no-break space. The
    // comment keeps its case and its ß.
    const Spot n = normalize_spot(Spot{" n0call ", "\u00a0sp9xyz\t", 7, " ft8 ", " k-test ", "  Nice Day ß "});
    EXPECT_EQ(n, (Spot{"N0CALL", "SP9XYZ", 7, "FT8", "K-TEST", "Nice Day ß"}));
    // The upper case of ß is two letters, so the text grows from 6 to 7 characters, and any length
    // has to be counted after this step.
    EXPECT_EQ(normalize_spot(Spot{"straße", "", 0, "", "", ""}).activator, "STRASSE");
}

TEST_F(SelfSpot, FormProblemsInFieldOrder) {
    const std::string over(201, 'x');
    // The order is that of the fields in Spot. There are five problems and not six, as an empty
    // comment is allowed.
    EXPECT_EQ(check_spot_form(Spot{}),
              (std::vector<std::string>{"Enter the activator's call.", "Enter the spotter's call.",
                                        "The frequency is not in any band.", "Choose the mode.",
                                        "A POTA reference looks like SP-0123."}));
    // Every field is wrong at once, and all six are reported: the check collects problems and does
    // not stop at the first. A mode of blanks counts as no mode.
    EXPECT_EQ(check_spot_form(Spot{"SP9 ABC", "123", 1, "   ", "SP-123", over}).size(), 6u);
    EXPECT_EQ(check_spot_form(Spot{"SP9ABC", "SP9XYZ", 14'285'000, "SSB", "SP-0123", over}),
              (std::vector<std::string>{"The comment can have up to 200 characters."}));
    EXPECT_TRUE(check_spot_form(valid_spot()).empty());

    // The comment counts characters after trimming, not bytes.
    const std::vector<std::pair<std::string, bool>> comments{
        {std::string(200, 'x'), true},
        {std::string(201, 'x'), false},
        {"  " + std::string(200, 'x') + "  ", true},
        {[] {
             // "ł" takes two bytes in UTF-8, so this comment has 400 bytes but 200 characters and
             // still fits.
             std::string s;
             for (int i = 0; i < 200; ++i) s += "ł";
             return s;
         }(),
         true},
    };
    for (const auto& [comment, ok] : comments) {
        // Only the comment differs from a valid spot, so an empty or non-empty problem list speaks
        // for the comment alone.
        Spot s = valid_spot();
        s.comment = comment;
        EXPECT_EQ(check_spot_form(s).empty(), ok) << comment.size();
    }

    // The language is looked up when the check runs, so the same form now gives Polish texts.
    set_message_language(0);
    EXPECT_EQ(check_spot_form(Spot{"SP9ABC", "SP9XYZ", 14'285'000, "SSB", "SP-0123", over}),
              (std::vector<std::string>{"Komentarz może mieć do 200 znaków."}));
    EXPECT_EQ(check_spot_form(Spot{}).front(), "Podaj znak aktywatora.");
}

TEST_F(SelfSpot, PostedBytesAreTheBodyInItsOrder) {
    const PotaSpot body = build_pota_spot(Spot{" sp9abc ", "sp9xyz", 14'285'500, "ft8", "sp-0123", " Zażółć \"q\" "});
    EXPECT_EQ(json::to_compact(body),
              R"({"activator":"SP9ABC","spotter":"SP9XYZ","frequency":"14285.5","reference":"SP-0123",)"
              R"("mode":"FT8","source":"korvale","comments":"Zażółć \"q\""})");
    // Building does not check the form: an empty Spot still gives a body, with frequency "0".
    // Keeping such a body from going out is up to post_pota_spot.
    EXPECT_EQ(build_pota_spot(Spot{}), (PotaSpot{"", "", "0", "", "", "korvale", ""}));
}

TEST_F(SelfSpot, SpotIsReadWithCommentOptionalAndUnknownKeysSkipped) {
    EXPECT_EQ(json::from_text<Spot>(
                  R"({"activator":"a","spotter":"b","frequency_hz":1,"mode":"m","reference":"r","x":null})"),
              (Spot{"a", "b", 1, "m", "r", ""}));
    // The frequency is unsigned, so -1 is refused instead of wrapping round to a huge number.
    EXPECT_THROW(
        json::from_text<Spot>(R"({"activator":"a","spotter":"b","frequency_hz":-1,"mode":"m","reference":"r"})"),
        Error);
    // A missing frequency is an error as well, not a silent 0; of the fields, the comment is the
    // one shown to have a default.
    EXPECT_THROW(json::from_text<Spot>(R"({"activator":"a","spotter":"b","mode":"m","reference":"r"})"), Error);
}

TEST_F(SelfSpot, ServiceMessage) {
    const std::string long_text(300, 'y');
    // A JSON string stands for itself; an object gives its message, or its error if it has no
    // message. When the member found is no string, as in {"message":7}, the raw text is used
    // instead. A string with more text after it is not valid JSON, so it stays whole, quotes
    // included. Trimming applies to what was picked, and 300 letters are cut to 200.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"("  busy  ")", "busy"},
        {R"({"message":"  Bad park  ","error":"x"})", "Bad park"},
        {R"({"message":7})", R"({"message":7})"},
        {R"({"error":"no such park"})", "no such park"},
        {R"({"error":false})", R"({"error":false})"},
        {R"({"other":"x"})", R"({"other":"x"})"},
        {"[1,2]", "[1,2]"},
        {"  plain text \n", "plain text"},
        {R"("a" trailing)", R"("a" trailing)"},
        {long_text, std::string(200, 'y')},
        {"", ""},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(spot_service_message(text), message) << text;
}

TEST_F(SelfSpot, StatusToOutcome) {
    using K = SpotReply::Kind;
    using S = SpotOutcome::Status;
    // The body of a 201 is ignored. 400 and 429 reject, with a text naming the status when the
    // body has none to offer. A 500 rejects only for a JSON string that is not blank: an object or
    // HTML leaves the outcome unknown, and a 502 does so even with such a string. Replies that
    // carry no answer pass their own text through.
    const std::vector<std::pair<SpotReply, SpotOutcome>> cases{
        {{K::answered, 201, "whatever"}, {S::accepted, ""}},
        {{K::answered, 204, ""}, {S::accepted, ""}},
        {{K::answered, 400, R"({"message":" Invalid reference "})"}, {S::rejected, "Invalid reference"}},
        {{K::answered, 400, "   "}, {S::rejected, "POTA refused the spot (HTTP 400)."}},
        {{K::answered, 429, ""}, {S::rejected, "POTA refused the spot (HTTP 429)."}},
        {{K::answered, 500, R"("Duplicate spot")"}, {S::rejected, "Duplicate spot"}},
        {{K::answered, 500, R"(" ")"}, {S::unknown, "POTA answered HTTP 500."}},
        {{K::answered, 500, R"({"message":"x"})"}, {S::unknown, "POTA answered HTTP 500."}},
        {{K::answered, 500, "<html>oops</html>"}, {S::unknown, "POTA answered HTTP 500."}},
        {{K::answered, 502, R"("gateway")"}, {S::unknown, "POTA answered HTTP 502."}},
        {{K::answered, 302, ""}, {S::unknown, "POTA answered HTTP 302."}},
        {{K::answered, 100, ""}, {S::unknown, "POTA answered HTTP 100."}},
        {{K::not_sent, 0, "no route"}, {S::not_sent, "no route"}},
        {{K::unknown, 0, "broke"}, {S::unknown, "broke"}},
    };
    for (const auto& [reply, outcome] : cases) EXPECT_EQ(read_spot_status(reply), outcome) << reply.status;

    // An accepted outcome is written without a message member, not with an empty one.
    EXPECT_EQ(json::write_compact(json::to_tree(SpotOutcome{S::accepted, ""})), R"({"status":"accepted"})");
    EXPECT_EQ(json::write_compact(json::to_tree(SpotOutcome{S::not_sent, "m"})),
              R"({"status":"not_sent","message":"m"})");
    set_message_language(0);
    EXPECT_EQ(read_spot_status({K::answered, 503, ""}).message, "POTA odpowiedziało HTTP 503.");
    EXPECT_EQ(read_spot_status({K::answered, 404, ""}).message, "POTA odrzuciło spot (HTTP 404).");
}

TEST_F(SelfSpot, PostsOnlyWhenAskedAndTheFormIsClean) {
    std::vector<std::pair<std::string, std::string>> posts;
    // Each call is noted in posts, which the lambda holds by reference, so an empty list proves
    // that the sender was not called.
    const SpotSender sender{[&](const std::string& url, const std::string& body) {
        posts.emplace_back(url, body);
        return SpotReply{SpotReply::Kind::answered, 201, ""};
    }};
    const std::string url = "https://spots.example:8443/spot";

    // A preview still carries the normalized body, the problems and the server, so the operator
    // can see what would be sent.
    const json::Value preview = json::to_tree(post_pota_spot(valid_spot(), false, sender, url));
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(preview.find("outcome")->is_null());
    EXPECT_TRUE(preview.find("problems")->items().empty());
    EXPECT_EQ(preview.find("body")->find("comments")->as_string(), "QRV");
    // The server is the host with its port, without scheme or path.
    EXPECT_EQ(preview.find("server")->as_string(), "spots.example:8443");
    EXPECT_FALSE(preview.find("test_server")->as_bool());

    Spot without_park = valid_spot();
    without_park.reference = "";
    const json::Value refused = json::to_tree(post_pota_spot(without_park, true, sender, url));
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(refused.find("outcome")->is_null());
    // Only the reference is wrong, and that one problem is enough to hold back a post that was
    // asked for.
    EXPECT_EQ(refused.find("problems")->items().size(), 1u);

    const json::Value sent = json::to_tree(post_pota_spot(valid_spot(), true, sender, url));
    // Stops here unless exactly one post was made, as posts[0] is read next.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, url);
    // What goes out is the compact form of the built body, byte for byte.
    EXPECT_EQ(posts[0].second, json::to_compact(build_pota_spot(valid_spot())));
    EXPECT_EQ(json::write_sorted(*sent.find("outcome")), R"({"status":"accepted"})");
}

// The page reads the answer's members by name, in this order and form:
// the body in key order, the outcome null until a post, its message only
// when not accepted.
TEST_F(SelfSpot, AnswerMembersAsThePageReadsThem) {
    const std::string url = "https://spots.example:8443/spot";
    // Here the inner body is sorted by key, while the posted bytes keep the field order of
    // PotaSpot. The two texts hold the same members but cannot stand in for each other.
    const std::string body =
        R"({"body":{"activator":"SP9ABC/P","comments":"QRV","frequency":"14285.5","mode":"SSB","reference":"SP-0123",)"
        R"("source":"korvale","spotter":"SP9XYZ"},"problems":[],)";
    const std::string tail = R"(,"server":"spots.example:8443","test_server":false})";
    // The reply is captured by value, because the parameter is gone by the time the sender is
    // called.
    const auto answering = [](SpotReply reply) {
        return SpotSender{[reply](const std::string&, const std::string&) { return reply; }};
    };
    struct Case {
        bool send;
        SpotReply reply;
        std::string outcome;
    };
    // In the first case nothing is sent, so its default reply is not looked at and the outcome
    // stays null.
    const std::vector<Case> cases{
        {false, {}, "null"},
        {true, {SpotReply::Kind::answered, 201, ""}, R"({"status":"accepted"})"},
        {true,
         {SpotReply::Kind::answered, 400, R"({"message":"Duplicate"})"},
         R"({"status":"rejected","message":"Duplicate"})"},
        {true, {SpotReply::Kind::not_sent, 0, "offline"}, R"({"status":"not_sent","message":"offline"})"},
        {true, {SpotReply::Kind::unknown, 0, "broke"}, R"({"status":"unknown","message":"broke"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::to_compact(json::to_tree(post_pota_spot(valid_spot(), c.send, answering(c.reply), url))),
                  body + R"("outcome":)" + c.outcome + tail)
            << c.outcome;

    Spot without_park = valid_spot();
    without_park.reference = "";
    // The flag is on but the form has a problem: the body is shown with its empty reference, and
    // the sender's reply is not used.
    EXPECT_EQ(
        json::to_compact(json::to_tree(post_pota_spot(without_park, true, answering({}), url))),
        R"({"body":{"activator":"SP9ABC/P","comments":"QRV","frequency":"14285.5","mode":"SSB","reference":"",)"
        R"("source":"korvale","spotter":"SP9XYZ"},"problems":["A POTA reference looks like SP-0123."],"outcome":null)" +
            tail);
}

// A client that answers as told and keeps the request it was given.
struct FakeClient {
    FakeClient(std::expected<http::Outcome, http::Failure> r, std::vector<std::string> p = {})
        : result(std::move(r)), pieces(std::move(p)) {}
    std::expected<http::Outcome, http::Failure> result;
    std::vector<std::string> pieces;
    http::Request seen;
    // The client keeps a pointer to this object, so the FakeClient has to outlive every use of it;
    // the tests hold it in a local variable.
    http::Client client() {
        return {[this](const http::Request& r, http::Sink& sink) -> std::expected<http::Outcome, http::Failure> {
            // Kept before the result is looked at, so the request can be read even when the client
            // is told to fail.
            seen = r;
            if (!result) return result;
            // Plays the answer in the order head, then pieces. A sink that returns false has had
            // enough; that stops the delivery but is no failure, and the prepared result is
            // returned all the same.
            if (!sink.on_head(result->head)) return result;
            for (const auto& p : pieces)
                if (!sink.on_piece(p)) break;
            return result;
        }};
    }
};

// Gives an outcome with status and headers only; a test that needs a broken body sets body_failure
// itself.
http::Outcome answer(int status, http::Headers headers = {}) {
    http::Outcome o;
    o.head.status = status;
    o.head.headers = std::move(headers);
    return o;
}

TEST_F(SelfSpot, ExchangeTellsNeverSentFromMayHaveArrived) {
    using K = SpotReply::Kind;
    // A failure while refused or connecting comes before the request leaves. One while exchanging
    // comes later, when the service may already have the spot, so it must not be reported as not
    // sent.
    const std::vector<std::pair<http::Stage, K>> failures{
        {http::Stage::refused, K::not_sent},
        {http::Stage::connecting, K::not_sent},
        {http::Stage::exchanging, K::unknown},
    };
    for (const auto& [stage, kind] : failures) {
        // "timed out" does not reach the operator: the reply carries one of two fixed sentences
        // chosen by the stage.
        FakeClient fake{std::unexpected(http::Failure{stage, true, "timed out"})};
        const SpotReply reply = post_spot_exchange(fake.client(), "https://x/spot", "{}");
        EXPECT_EQ(reply.kind, kind);
        EXPECT_EQ(reply.text, kind == K::not_sent
                                  ? "No connection to POTA — the spot was not sent."
                                  : "It is not known whether the spot arrived: the connection broke after sending.");
    }

    // The reply is dropped here, as the point is the request the client was given.
    FakeClient fake{answer(201)};
    post_spot_exchange(fake.client(), "https://x/spot", R"({"a":"b"})",
                       {std::chrono::milliseconds(50), std::chrono::milliseconds(20)});
    EXPECT_EQ(fake.seen.method, http::Method::post);
    EXPECT_EQ(fake.seen.body, R"({"a":"b"})");
    EXPECT_EQ(fake.seen.headers, (http::Headers{{"Content-Type", "application/json"}}));
    // With this set the client is to refuse a plain http address.
    EXPECT_TRUE(fake.seen.https_only);
    // The first of the two limits passed above is the total, the second the connect limit.
    EXPECT_EQ(fake.seen.total_limit, std::chrono::milliseconds(50));
    EXPECT_EQ(fake.seen.connect_limit, std::chrono::milliseconds(20));
}

TEST_F(SelfSpot, ExchangeReadsTheAnswerTextCut) {
    // 5000 characters of two bytes each, in pieces: 4096 characters are kept.
    std::string two_byte;
    for (int i = 0; i < 5000; ++i) two_byte += "ż";
    // Each "ż" has two bytes, so the cut at byte 1001 splits one in half. Decoding piece by piece
    // would spoil that character; the bytes have to be joined across pieces first.
    FakeClient fake{answer(400, {{"content-type", "text/plain; charset=utf-8"}}),
                    {two_byte.substr(0, 1001), two_byte.substr(1001)}};
    SpotReply reply = post_spot_exchange(fake.client(), "https://x/spot", "{}");
    EXPECT_EQ(reply.kind, SpotReply::Kind::answered);
    EXPECT_EQ(reply.status, 400);
    // The limit counts characters, so 8192 of the 10000 bytes are kept.
    EXPECT_EQ(reply.text, two_byte.substr(0, 2 * 4096));

    // The charset of the answer decides.
    FakeClient latin{answer(400, {{"Content-Type", "text/plain; charset=iso-8859-2"}}),
                     {"\xb3\xf3"
                      "d"
                      "\xbc"}};
    // The bytes give this word only when read in the charset the header names, and the reply holds
    // it as UTF-8. The literal above is split before "d" because that letter is a hex digit and
    // would be taken into the escape.
    EXPECT_EQ(post_spot_exchange(latin.client(), "https://x/spot", "{}").text, "łódź");

    // A body that broke off leaves the status alone to decide.
    http::Outcome broken = answer(400);
    // The head did arrive, so the exchange counts as answered with status 400, and only the body
    // is marked as failed.
    broken.body_failure = http::Failure{http::Stage::exchanging, false, "reset"};
    FakeClient cut{broken, {R"({"message":"half)"}};
    reply = post_spot_exchange(cut.client(), "https://x/spot", "{}");
    // The half body is thrown away. Kept, it would be no valid JSON and would be shown to the
    // operator as raw text.
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(read_spot_status(reply).message, "POTA refused the spot (HTTP 400).");
}

TEST_F(SelfSpot, TaskRunsTheExchangeOnItsOwnThread) {
    FakeClient fake{answer(204)};
    const SpotSender sender = http_spot_sender(fake.client());
    EXPECT_EQ(sender.send("https://x/spot", "{}"), (SpotReply{SpotReply::Kind::answered, 204, ""}));

    // A failure inside the thread may have come after the spot left.
    const http::Client throwing{[](const http::Request&, http::Sink&) -> std::expected<http::Outcome, http::Failure> {
        // The exception does not come out of spot_post_task; the caller gets a reply like any
        // other.
        throw std::runtime_error("boom");
    }};
    EXPECT_EQ(spot_post_task(throwing, "https://x/spot", "{}", {}).kind, SpotReply::Kind::unknown);
}

}  // namespace
}  // namespace korvale::spotting
