/*
 * Writes generated contacts as ADIF text, parses that text again and requires equal contacts in
 * the same order, with no record skipped and no value cut. The tests differ in what they vary:
 * plain byte counts, a preferred program handed to the writer, or lengths recounted in characters.
 * Seeds are fixed, so a failing contact comes up again on the next run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/support/generated_contacts.hpp"
#include "adif/tokenizer.hpp"
#include "adif/writer.hpp"
#include "base/text.hpp"

namespace korvale::adif {
namespace {

using model::Qso;

// Rewrites every "<NAME:bytes>" of the writer's text with the value's length
// in characters, as programs that count characters write it.
std::string with_character_counts(std::string_view adif) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = adif.find('<', pos);
        if (open == std::string_view::npos) break;
        const std::size_t close = adif.find('>', open);
        const std::string_view spec = adif.substr(open + 1, close - open - 1);
        const std::size_t colon = spec.find(':');
        out.append(adif.substr(pos, open - pos));
        if (colon == std::string_view::npos) {
            // A tag without a colon, such as "<EOR>", has no length to convert and is copied as it
            // stands.
            out.append(adif.substr(open, close - open + 1));
            pos = close + 1;
            continue;
        }
        const std::size_t bytes = std::stoul(std::string(spec.substr(colon + 1)));
        const std::string_view value = adif.substr(close + 1, bytes);
        out.append("<").append(spec.substr(0, colon)).append(":");
        out.append(std::to_string(text::code_point_count(value))).append(">").append(value);
        // Stepping over the value by its byte length keeps a "<" inside it from being taken for a
        // tag. "<QTH:7>Łódź" becomes "<QTH:4>Łódź", yet the scan moves on 7 bytes.
        pos = close + 1 + bytes;
    }
    out.append(adif.substr(pos));
    return out;
}

void expect_same(const std::vector<Qso>& written, const AdifRead& read, const char* what) {
    // The streamed front() is evaluated only when the expectation fails, that is, when skipped has
    // an element.
    EXPECT_TRUE(read.skipped.empty()) << what << ": " << read.skipped.front().record << " "
                                      << read.skipped.front().reason;
    EXPECT_TRUE(read.cut_values.empty()) << what;
    // The loop indexes both lists by the written count, so a size mismatch has to end this helper
    // first. It returns only from here, so a calling loop goes on.
    ASSERT_EQ(read.contacts.size(), written.size()) << what;
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(read.contacts[i], written[i]) << what << ", contact " << i << ":\n"
                                                << write_adif(std::span(&written[i], 1), "x");
    }
}

TEST(AdifRoundTrip, GeneratedContactsReadBackTheSame) {
    testing::ContactGenerator generator(20240501);
    const std::vector<Qso> log = generator.log(3000);
    for (const Qso& q : log) ASSERT_TRUE(model::validate_qso(q).has_value()) << write_adif(std::span(&q, 1), "x");
    const AdifRead read = parse_adif_text(write_adif(log, "20240501 123456"), "");
    EXPECT_EQ(read.header,
              (Record{{"ADIF_VER", "3.1.5"}, {"CREATED_TIMESTAMP", "20240501 123456"}, {"PROGRAMID", "Korvale"}}));
    expect_same(log, read, "byte counts");
}

TEST(AdifRoundTrip, PreferredProgramReadsBackTheSame) {
    testing::ContactGenerator generator(7);
    std::vector<Qso> log;
    // An extra MY_SIG field gives way to a preferred program's pair.
    for (Qso& q : generator.log(1500))
        if (!q.fields.contains("MY_SIG")) log.push_back(std::move(q));
    for (const char* program : {"POTA", "gma", "WWFF", "SOTA"}) {
        const std::string text = write_adif(log, "20240501 123456", program);
        expect_same(log, parse_adif_text(text, ""), program);
    }
}

TEST(AdifRoundTrip, CharacterCountsReadBackTheSame) {
    testing::ContactGenerator generator(99, {.character_safe = true});
    const std::vector<Qso> log = generator.log(1500);
    const std::string bytes = write_adif(log, "20240501 123456");
    const std::string characters = with_character_counts(bytes);
    // With ASCII values alone both texts would be equal and this test would merely repeat the byte
    // counts.
    ASSERT_NE(bytes, characters);
    expect_same(log, parse_adif_text(characters, ""), "character counts");
}

}  // namespace
}  // namespace korvale::adif
