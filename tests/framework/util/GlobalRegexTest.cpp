/*
 * Checks the shared regular expressions for chat-like markup, numbers and names, along with
 * RemoveRichText, against short sample texts. Each test runs an expression through FirstMatch,
 * Matches or IsMatch and compares the matched text or its numbered groups. Several samples hold
 * near misses, which fix where an expression has to stop matching.
 */
#include "framework/util/GlobalRegex.h"

#include <gtest/gtest.h>

namespace {

using Engine::Framework::GlobalRegex;
using Engine::Framework::Regex;

// Gathers the full text of each match in the order found, so one comparison covers number, order
// and content.
std::vector<std::string> Values(const Regex& regex, std::string_view text) {
    std::vector<std::string> values;
    for (const auto& m : regex.Matches(text)) {
        values.push_back(m.value);
    }
    return values;
}

TEST(GlobalRegexTest, MarkupExpressionsFindTheirTags) {
    const auto face = GlobalRegex::face_matchs.FirstMatch("hi [1#smile:big] there");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->value, "[1#smile:big]");
    // The groups are read by number, so adding a capturing group in front of these would shift the
    // indices.
    EXPECT_EQ(face->groups[2], "smile");
    EXPECT_EQ(face->groups[4], "big");
    EXPECT_EQ(Values(GlobalRegex::url_matchs, "a [url=x]one[/url] b [url=y]two[/url]"),
              (std::vector<std::string>{"[url=x]one[/url]", "[url=y]two[/url]"}));
    EXPECT_EQ(Values(GlobalRegex::all_matchs, "[2#a] {Audio=ding} [url=u]t[/url]"),
              (std::vector<std::string>{"[2#a]", "{Audio=ding}", "[url=u]t[/url]"}));
    EXPECT_TRUE(GlobalRegex::NumRegex.IsMatch("12345"));
    // Empty text counts as a number here, so a caller that needs at least one digit must check for
    // that itself.
    EXPECT_TRUE(GlobalRegex::NumRegex.IsMatch(""));
    EXPECT_FALSE(GlobalRegex::NumRegex.IsMatch("12a"));
    // The leading zero of "012" is not part of the match.
    EXPECT_EQ(Values(GlobalRegex::m_MatchNumber, "x012 y30"),
              (std::vector<std::string>{"12", "30"}));
    EXPECT_TRUE(GlobalRegex::FormtStringByMatch.IsMatch("#I[12]"));
    // The match ends at the closing [-], so the later colour tag that is never closed stays
    // outside it.
    EXPECT_EQ(GlobalRegex::NotFinishedColorPartten.FirstMatch("[ff0000]red[-] [00ff00]g")->value,
              "[ff0000]red[-]");
}

TEST(GlobalRegexTest, NiceNamesAreUtf8Aware) {
    EXPECT_TRUE(GlobalRegex::NiceNameRegex.IsMatch("玩家One1"));
    EXPECT_FALSE(GlobalRegex::NiceNameRegex.IsMatch("玩家 One"));
    // Being a letter outside ASCII is not enough: the Chinese characters above pass, but these
    // accented ones do not.
    EXPECT_FALSE(GlobalRegex::NiceNameRegex.IsMatch("ünïcode"));
    EXPECT_FALSE(GlobalRegex::NiceNameRegex.IsMatch(""));
}

TEST(GlobalRegexTest, InputTagsSpanLines) {
    // The input tag may contain a line break, while the face expression refuses the same kind of
    // text below.
    const auto tag = GlobalRegex::_inputTagRegex.FirstMatch("[-1#line\nbreak]");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->groups[1], "-1");
    EXPECT_EQ(tag->groups[2], "line\nbreak");
    EXPECT_FALSE(GlobalRegex::face_matchs.IsMatch("[1#line\nbreak]"));
}

TEST(GlobalRegexTest, UrlShellMatchesTheLinkTextOnly) {
    EXPECT_EQ(Values(GlobalRegex::urlShell_matchs,
                     "see [url=http://a][u][ff0000]click me[-][/u][/url] now"),
              (std::vector<std::string>{"click me"}));
    // The text starts after the first colour tag, as a look-behind would first accept.
    EXPECT_EQ(Values(GlobalRegex::urlShell_matchs,
                     "[url=x][u][c][ff0000][00ff00]two[-][-][/c][/u][/url]"),
              (std::vector<std::string>{"[00ff00]two"}));
    // Without a colour tag there is no starting point for the link text, so nothing matches.
    EXPECT_TRUE(Values(GlobalRegex::urlShell_matchs, "[url=x][u]no colour[-][/u][/url]").empty());
}

TEST(GlobalRegexTest, RemoveRichTextStripsColourAndBold) {
    // A colour tag needs six hex digits. "#12345" has five, so that tag stays in the text.
    EXPECT_EQ(GlobalRegex::RemoveRichText("<color=#FFaa00><b>Gold</b></color> and <color=#12345>x"),
              "Gold and <color=#12345>x");
}

TEST(GlobalRegexTest, BadPatternsAreReported) {
    EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
}

}  // namespace
