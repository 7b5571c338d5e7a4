// The directory protocol against hand-written QRZ XML and HamQTH answers:
// addresses, the text-search reading, sign-in, the kept key, the single
// re-login, unknown calls, refusals and the deadline.
#include "lookup/directory.hpp"

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "lookup/support/fake_directory.hpp"
#include "support/error_of.hpp"

namespace korvale::lookup {
namespace {

using testing::FakeDirectory;
using testing::FakeFetcher;
using testing::kAt;
using testing_support::error_of;
using testing_support::full_error_of;

// Encoding works byte by byte on UTF-8: "ż" is the two bytes C5 BC and becomes %C5%BC. A space
// turns into %20, not "+", and a literal "+" is encoded as well.
TEST(PercentEncoding, KeepsOnlyTheUnreservedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"SP/DL1ABC", "SP%2FDL1ABC"}, {"a b", "a%20b"}, {"p;a&s=s", "p%3Ba%26s%3Ds"},
        {"Az09-._~", "Az09-._~"},     {"ż", "%C5%BC"},  {"+%", "%2B%25"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode_query_value(in), out) << in;
}

// The reader searches text and does not parse XML. Names match in either case, but the opening tag
// has to be exactly the name in angle brackets: an attribute or a space before ">" means no match,
// and so does a missing closing tag. For the same reason name_fmt is not mistaken for name.
TEST(LookupXml, FindsElementsByTextSearch) {
    struct Case {
        std::string xml;
        std::string name;
        // Values are trimmed, and a blank one counts as absent. Character references are decoded
        // when they give a usable character, so &#65; becomes "A", while zero, surrogates, values
        // above 10FFFF, &#127; and the capital-X form stay as written. A decoded no-break space at
        // the end is not trimmed away.
        std::optional<std::string> field;
    } cases[] = {
        {"<Key>abc</Key>", "key", "abc"},
        {"<key>  abc \n</KEY>", "Key", "abc"},
        {"<key a=\"1\">abc</key>", "key", std::nullopt},
        {"<key >abc</key>", "key", std::nullopt},
        {"<key>abc", "key", std::nullopt},
        {"<key>   </key>", "key", std::nullopt},
        {"<key>&#65;&#x41;&#X41;</key>", "key", "AA&#X41;"},
        {"<key>&#0;&nbsp;&lt;&gt;&amp;&quot;&apos;</key>", "key", "&#0;&nbsp;<>&\"'"},
        {"<key>&#x110000;&#xD800;&#9;&#127;&#160;</key>", "key", "&#x110000;&#xD800;\t&#127;\xC2\xA0"},
        {"<key>&abcdefghijklm;&</key>", "key", "&abcdefghijklm;&"},
        {"<key><![CDATA[x]]></key>", "key", "<![CDATA[x]]>"},
        {"<a><b>1</b></a><b>2</b>", "a", "<b>1</b>"},
        {"<name_fmt>Jan K</name_fmt><name>Kowalski</name>", "name", "Kowalski"},
    };
    for (const auto& c : cases) EXPECT_EQ(lookup_xml_field(c.xml, c.name), c.field) << c.xml;
    // The element form returns the raw inside: an empty element is present but empty, and neither
    // blanks nor entities are touched. The field form would give no value and "a&" for these two.
    EXPECT_EQ(lookup_xml_element("<key></key>", "key"), std::optional<std::string_view>(""));
    EXPECT_EQ(lookup_xml_element("<key> a&amp; </key>", "key"), std::optional<std::string_view>(" a&amp; "));
}

// The QRZ sign-in joins its values with ";" but the QRZ query uses "&", as HamQTH does throughout.
// The program name keeps its plain slash, while the same character in a call or key becomes %2F.
TEST(DirectoryAddresses, EncodeEveryValueButTheUserAgent) {
    EXPECT_EQ(directory_login_url(model::Provider::qrz, "sp5abc", "p;a&s=s"),
              "https://xmldata.qrz.com/xml/current/?username=sp5abc;password=p%3Ba%26s%3Ds;agent=korvale/0.48.1");
    EXPECT_EQ(directory_login_url(model::Provider::ham_qth, "sp5 abc", "p;a&s=s"),
              "https://www.hamqth.com/xml.php?u=sp5%20abc&p=p%3Ba%26s%3Ds");
    // The session key comes from the service and may hold any character, so it is encoded like
    // user input.
    EXPECT_EQ(directory_query_url(model::Provider::qrz, "k/1", "SP/DL1ABC"),
              "https://xmldata.qrz.com/xml/current/?s=k%2F1&callsign=SP%2FDL1ABC");
    EXPECT_EQ(directory_query_url(model::Provider::ham_qth, "k1", "SP/DL1ABC"),
              "https://www.hamqth.com/xml.php?id=k1&callsign=SP%2FDL1ABC&prg=korvale/0.48.1");
}

// Runs each test once per directory with an in-memory fetcher in place of HTTPS. The context signs
// in with the password the fake accepts, and both keep counts and state that the tests read or
// change.
class DirectorySession : public ::testing::TestWithParam<model::Provider> {
protected:
    void SetUp() override {
        set_message_language(1);
        // The fetcher gets a plain pointer to the directory. directory_ is declared first and so
        // outlives both the fetcher and the context.
        fetcher_->route(GetParam(), &directory_);
        // HamQTH sends the call in lower case; the profile is still expected to hold "SP5XYZ", so
        // the reader upper-cases it.
        directory_.records["SP5XYZ"] = GetParam() == model::Provider::qrz
                                           ? "<call>SP5XYZ</call><fname>Jan</fname><name>Kowalski</name>"
                                           : "<callsign>sp5xyz</callsign><nick>Jan</nick>";
    }
    void TearDown() override { set_message_language(0); }
    std::optional<model::Profile> lookup(std::string_view call, Deadline deadline = std::nullopt) {
        return lookup_with_session(context_, call, kAt, deadline);
    }
    std::string label() const { return std::string(directory_label(GetParam())); }

    FakeDirectory directory_{GetParam()};
    std::shared_ptr<FakeFetcher> fetcher_ = std::make_shared<FakeFetcher>();
    LookupContext context_{GetParam(), "sp5abc", SecretBytes::from_text("pa;ss&w=rd"), fetcher_};
};

// The padded lower-case call finds the record, so input is trimmed and upper-cased. Two lookups
// make two queries but one sign-in, because the key stays in the context.
TEST_P(DirectorySession, SignsInOnceAndKeepsTheKey) {
    ASSERT_TRUE(lookup(" sp5xyz "));
    EXPECT_EQ(lookup("SP5XYZ")->call, "SP5XYZ");
    EXPECT_EQ(directory_.sign_ins(), 1);
    EXPECT_EQ(directory_.queries(), 2);
    // The lambda returns a copy of the key, so the comparison below needs no lock.
    const auto kept = context_.session.with([](auto& k) { return k; });
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->text(), directory_.last_key());
    // The password reaches the directory intact through the encoding.
    EXPECT_EQ(testing::query_of(fetcher_->seen().front().url).at(GetParam() == model::Provider::qrz ? "password" : "p"),
              "pa;ss&w=rd");
}

// Traced by counts: the first lookup makes 1 sign-in and 1 query; the second adds a refused query,
// a sign-in and a good query, giving 2 and 3.
TEST_P(DirectorySession, AnExpiredKeyGetsExactlyOneNewSignIn) {
    ASSERT_TRUE(lookup("SP5XYZ"));
    directory_.expire_next = 1;
    ASSERT_TRUE(lookup("SP5XYZ"));
    EXPECT_EQ(directory_.sign_ins(), 2);
    EXPECT_EQ(directory_.queries(), 3);

    // Now the query after the new sign-in is refused too. The lookup gives up there, at 3 sign-ins
    // and 5 queries, so a directory that keeps refusing cannot cause an endless loop.
    directory_.expire_next = 2;
    EXPECT_EQ(error_of([&] { lookup("SP5XYZ"); }), label() + " rejects the session despite signing in");
    EXPECT_EQ(directory_.sign_ins(), 3);
    EXPECT_EQ(directory_.queries(), 5);
    set_message_language(0);
    // The two refusals above used up the counter, so it is set again for the Polish message.
    directory_.expire_next = 2;
    EXPECT_EQ(error_of([&] { lookup("SP5XYZ"); }), label() + " odrzuca sesję mimo logowania");
}

// An unknown call is a normal empty result, while a blank call and a refusal are errors. The
// blank-call text is the same Polish sentence even in language 1.
TEST_P(DirectorySession, UnknownCallsAndRefusals) {
    EXPECT_EQ(lookup("SP9NONE"), std::nullopt);
    EXPECT_EQ(error_of([&] { lookup("  "); }), "podaj znak do wyszukania");

    // A refusal that mentions the subscription is recognised and replaced by advice in the current
    // language. Other refusals, like the quota one below, pass through in the service's own words
    // after the directory's label.
    directory_.query_error = "Access denied: XML subscription required";
    const std::string refusal = error_of([&] { lookup("SP5XYZ"); });
    EXPECT_EQ(refusal, label() + " offers this data only with a paid XML subscription; you can choose HamQTH instead");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { lookup("SP5XYZ"); }),
              label() + " udostępnia te dane tylko w płatnej subskrypcji XML; możesz zamiast tego wybrać HamQTH");
    directory_.query_error = "Quota exceeded";
    EXPECT_EQ(error_of([&] { lookup("SP5XYZ"); }), label() + ": Quota exceeded");
    // A refusal keeps the key.
    EXPECT_EQ(directory_.sign_ins(), 1);
}

TEST_P(DirectorySession, AWrongPasswordFailsTheSignInAndStoresNoKey) {
    // Changed before the first lookup, so no key exists yet that could hide the wrong password.
    context_.password = SecretBytes::from_text("wrong");
    const std::string expected = GetParam() == model::Provider::qrz ? "qrz.com: Username/password incorrect"
                                                                    : "hamqth.com: Wrong user name or password";
    EXPECT_EQ(error_of([&] { lookup("SP5XYZ"); }), expected);
    // Checking the account goes through the same sign-in and so reports the same error as a
    // lookup.
    EXPECT_EQ(error_of([&] { verify_lookup_account(context_); }), expected);
    EXPECT_FALSE(context_.session.with([](auto& k) { return k.has_value(); }));
    // The failed sign-in ends the lookup before a query is made.
    EXPECT_EQ(directory_.queries(), 0);
}

// The deadline is the present moment, so it has passed when the lookup checks it. The outer
// message follows the language setting; the cause behind it stays English.
TEST_P(DirectorySession, ASpentDeadlineSendsNothing) {
    set_message_language(0);
    EXPECT_EQ(full_error_of([&] { lookup("SP5XYZ", std::chrono::steady_clock::now()); }),
              "nie udało się połączyć z " + label() + ": directory lookup deadline exceeded");
    EXPECT_TRUE(fetcher_->seen().empty());
    // With time left every request gets only what is left.
    ASSERT_TRUE(lookup("SP5XYZ", std::chrono::steady_clock::now() + std::chrono::seconds(2)));
    // The first lookup sent nothing, so these are all requests of the second one, sign-in
    // included.
    for (const auto& s : fetcher_->seen()) EXPECT_LE(s.limit, std::chrono::seconds(2));
}

TEST_P(DirectorySession, AFailedFetchIsCouldNotConnectWithItsCause) {
    // With no directory behind the provider the fake fetcher fails with its own error, which
    // becomes the cause in the chain.
    fetcher_->route(GetParam(), nullptr);
    EXPECT_EQ(full_error_of([&] { lookup("SP5XYZ"); }), "could not connect to " + label() + ": could not resolve host");
}

// An exception thrown inside session.with poisons the lock. Reading the kept key then counts as
// having none, which leads to the one sign-in seen here, but storing the new key reports the lock
// error. That text is Polish in either language.
TEST_P(DirectorySession, APoisonedKeyLockCostsASignInButCannotTakeTheNewKey) {
    try {
        context_.session.with([](auto&) -> int { throw Error("boom"); });
    } catch (const Error&) {
    }
    EXPECT_EQ(error_of([&] { lookup("SP5XYZ"); }), "blokada sesji lookup");
    EXPECT_EQ(directory_.sign_ins(), 1);
}

// The lambda gives each test a readable suffix, Qrz or HamQth, instead of an index.
INSTANTIATE_TEST_SUITE_P(BothDirectories, DirectorySession,
                         ::testing::Values(model::Provider::qrz, model::Provider::ham_qth),
                         [](const auto& info) { return info.param == model::Provider::qrz ? "Qrz" : "HamQth"; });

// Answers of one query, read into profiles.
model::Profile read(model::Provider provider, const std::string& answer) {
    // Returns the same body for every address, so the answer under test is what the query receives
    // whatever the address looks like.
    struct Fixed final : http::WebFetcher {
        std::string body;
        std::string fetch_text(const std::string&) const override { return body; }
        std::string fetch_text_within(const std::string&, std::chrono::milliseconds) const override { return body; }
        std::string fetch_large(const std::string&, std::uint64_t) const override { return body; }
    };
    auto fetcher = std::make_shared<Fixed>();
    fetcher->body = answer;
    LookupContext context(provider, "u", SecretBytes::from_text("p"), fetcher);
    // Calls the query step directly with a made-up key, leaving out sign-in, re-login and the
    // clean-up of the call.
    auto outcome = query_directory(context, "k", "SP5ASK", kAt, std::nullopt);
    // Outcomes other than a profile all become the one error "no profile", which the tests below
    // match.
    if (auto* p = std::get_if<model::Profile>(&outcome)) return *p;
    throw Error("no profile");
}

// QRZ's call is kept as sent, here in lower case, while the grid is put into standard case: jo91AB
// becomes JO91ab. The subscription message in the session part is what marks the record
// incomplete.
TEST(DirectoryRecords, QrzFieldsAndTheDisplayName) {
    const model::Profile p =
        read(model::Provider::qrz,
             "<QRZDatabase><Callsign><call>sp5xyz</call><fname>Jan</fname><name>Kowalski</name>"
             "<addr2>Warszawa</addr2><grid>jo91AB</grid><country>Poland</country><dxcc>269</dxcc>"
             "<email>jan@example.org</email><cqzone>15</cqzone><ituzone>28</ituzone><state>MZ</state>"
             "<county>Wola</county><iota>EU-001</iota></Callsign><Session><Message>A subscription is "
             "required to access the complete record.</Message></Session></QRZDatabase>");
    // Filled by position, so adding or reordering a field of Profile shifts these values, and
    // those of the other positional profiles in the tests.
    model::Profile expected{"sp5xyz",          "Jan", "Jan Kowalski", "Warszawa", "JO91ab", "Poland", "269",
                            "jan@example.org", "15",  "28",           "MZ",       "Wola",   "EU-001", true,
                            "qrz.com",         kAt};
    EXPECT_EQ(p, expected);

    // A first name alone gives no display name, but a surname alone does, and name_fmt wins over
    // the composed form. A record without a call takes the call that was asked for.
    EXPECT_EQ(read(model::Provider::qrz, "<Callsign><fname>Jan</fname></Callsign>").display_name, "");
    EXPECT_EQ(read(model::Provider::qrz, "<Callsign><fname>Jan</fname></Callsign>").call, "SP5ASK");
    EXPECT_EQ(read(model::Provider::qrz, "<Callsign><name>Kowalski</name></Callsign>").display_name, "Kowalski");
    EXPECT_EQ(read(model::Provider::qrz, "<Callsign><fname>J</fname><name_fmt>J K</name_fmt></Callsign>").display_name,
              "J K");
    EXPECT_FALSE(read(model::Provider::qrz, "<Callsign><call>X</call></Callsign>").incomplete);
}

// HamQTH uses other element names, such as nick for the name and adif for the DXCC number. Its
// call is upper-cased, the display name stays empty and the record is not marked incomplete.
TEST(DirectoryRecords, HamQthFields) {
    const model::Profile p = read(model::Provider::ham_qth,
                                  "<HamQTH><search><callsign>sp5xyz</callsign><nick>Janek</nick><qth>Kraków</qth>"
                                  "<grid>KO00aa</grid><country>Poland</country><adif>269</adif><cq>15</cq><itu>28</itu>"
                                  "<us_state>NY</us_state><us_county>Kings</us_county><iota>EU-002</iota>"
                                  "<email>j@example.org</email></search></HamQTH>");
    model::Profile expected{"SP5XYZ", "Janek", "",   "Kraków", "KO00aa", "Poland", "269",        "j@example.org",
                            "15",     "28",    "NY", "Kings",  "EU-002", false,    "hamqth.com", kAt};
    EXPECT_EQ(p, expected);
}

// None of these makes query_directory throw: the error is the one read() raises when it gets no
// profile. An HTML page and a record cut inside its call are thus treated like an answer with no
// record.
TEST(DirectoryRecords, AnswersWithoutARecord) {
    const std::pair<model::Provider, std::string> cases[] = {
        {model::Provider::qrz, "<QRZDatabase><Session><Key>k</Key></Session></QRZDatabase>"},
        {model::Provider::qrz, "<html><body>502 Bad Gateway</body></html>"},
        {model::Provider::ham_qth, "<HamQTH><search><callsign>SP5X"},
        {model::Provider::qrz, "<QRZDatabase><Session><Error>Not found: SP5ASK</Error></Session></QRZDatabase>"},
    };
    for (const auto& [provider, answer] : cases) EXPECT_EQ(error_of([&] { read(provider, answer); }), "no profile");
}

}  // namespace
}  // namespace korvale::lookup
