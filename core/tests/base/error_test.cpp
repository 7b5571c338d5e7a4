/*
 * Checks how errors chain, how marks are found along that chain, and how messages choose between
 * Polish and English. An error may wrap another as its cause; what() shows only the top message,
 * while full_text() joins them all from the outside in. The message language is state shared by
 * the whole process, so the tests that change it set it back to 0, Polish, before they end.
 */
#include <cerrno>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/messages.hpp"

namespace korvale {
namespace {

TEST(Error, DisplayTextIsTopMessageAndFullTextJoinsTheChain) {
    Error inner("disk full");
    Error middle("cannot write the backup", inner);
    Error outer("backup failed", middle);
    EXPECT_STREQ(outer.what(), "backup failed");
    EXPECT_EQ(outer.full_text(), "backup failed: cannot write the backup: disk full");
    ASSERT_NE(outer.cause(), nullptr);
    EXPECT_EQ(outer.cause()->message(), "cannot write the backup");
    EXPECT_EQ(inner.cause(), nullptr);
}

TEST(Error, WrapsForeignExceptionsAndCurrentError) {
    try {
        throw std::runtime_error("boom");
    } catch (...) {
        // Both std::current_exception and current_error need an exception being handled, so these
        // checks must stay inside the catch block.
        Error e("outer", std::current_exception());
        EXPECT_EQ(e.full_text(), "outer: boom");
        EXPECT_EQ(current_error().message(), "boom");
    }
    try {
        // An int carries no text to take over, so the fixed fallback message is expected.
        throw 42;
    } catch (...) {
        EXPECT_EQ(current_error().message(), "unknown error");
    }
}

TEST(Messages, FlagPicksTheLanguageWhenTheMessageIsBuilt) {
    constexpr Message kNotFound{"Nie znaleziono {}", "{} not found"};
    set_message_language(0);
    std::string polish = format(kNotFound, "SP1ABC");
    // Any value but 0 counts as English here, not just 1. The text formatted before the switch
    // stays Polish, since it was already built as a plain string.
    set_message_language(7);
    EXPECT_TRUE(english());
    EXPECT_EQ(format(kNotFound, "SP1ABC"), "SP1ABC not found");
    EXPECT_EQ(polish, "Nie znaleziono SP1ABC");
    set_message_language(0);
    EXPECT_EQ(tr(kNotFound), "Nie znaleziono {}");
}

TEST(Error, MarkIsFoundAnywhereInTheChainAndOnlyByItsOwnAddress) {
    // Both marks hold the same text, so a comparison by text would wrongly find kOther in the
    // chain. Being static, each has its own address.
    static constexpr ErrorMark kMarked{"marked"};
    static constexpr ErrorMark kOther{"marked"};
    const Error inner("entry refused");
    const Error marked("entry refused", inner, kMarked);
    const Error outer("request failed", marked);
    EXPECT_TRUE(marked.carries(kMarked));
    EXPECT_TRUE(outer.carries(kMarked));
    EXPECT_FALSE(inner.carries(kMarked));
    EXPECT_FALSE(outer.carries(kOther));
    EXPECT_EQ(outer.full_text(), "request failed: entry refused: entry refused");

    // A mark needs no cause, so the text stays the message alone.
    const Error bare("deadline exceeded", kMarked);
    EXPECT_TRUE(Error("read failed", bare).carries(kMarked));
    EXPECT_EQ(bare.full_text(), "deadline exceeded");
}

// The Polish interface never shows the system's English reason: a known
// code has its Polish reason, another keeps only its number. English keeps
// the system's own text. Both carry the mark on the error itself.
TEST(Error, OsErrorsSpeakTheMessageLanguage) {
    struct Case {
        int code;
        std::uint8_t language;
        const char* text;
    };
    for (const Case& c : {
             Case{EADDRINUSE, 0, "adres jest już w użyciu (błąd systemu 98)"},
             Case{ECONNREFUSED, 0, "połączenie odrzucone (błąd systemu 111)"},
             Case{EEXIST, 0, "plik już istnieje (błąd systemu 17)"},
             Case{ENOENT, 0, "nie ma takiego pliku ani katalogu (błąd systemu 2)"},
             Case{EDOM, 0, "błąd systemu 33"},
             Case{EADDRINUSE, 1, "Address already in use (os error 98)"},
             Case{EDOM, 1, "Numerical argument out of domain (os error 33)"},
         }) {
        set_message_language(c.language);
        const Error e = os_error(c.code);
        // Reset before the checks, so that a failure cannot leave English set for later tests. The
        // message was fixed when os_error built it and is not affected.
        set_message_language(0);
        EXPECT_EQ(e.message(), c.text);
        EXPECT_TRUE(e.marked(kOsError)) << c.text;
        // marked looks at the outermost error alone, while carries follows the causes: wrapping
        // the error turns the first false and leaves the second true.
        EXPECT_FALSE(Error("wrapped", e).marked(kOsError));
        EXPECT_TRUE(Error("wrapped", e).carries(kOsError));
    }
}

}  // namespace
}  // namespace korvale
