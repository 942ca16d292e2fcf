// GlobalRegex: the regular expressions of the game's chat-style text markup
// (faces, audio tags, links, colours, input tags, rich-text tags), compiled
// once, plus pattern strings kept as text for the game code.
//
// The URL-shell expression keeps its meaning with PCRE2, which does not
// take an unbounded look-behind: the prefix is matched and dropped with \K,
// taking the fewest colour tags, so each match starts where the look-behind
// would first accept.
//
// Thread rule: the compiled expressions are immutable; any thread.
#pragma once

#include <string>
#include <string_view>

#include "framework/util/Regex.h"

namespace Engine::Framework {

class GlobalRegex {
public:
    static constexpr std::string_view strExpression = R"(\[(\d)#(.+?)(:{1}(.+?))?\])";
    static constexpr std::string_view strAudio = R"(\{Audio=.*\})";
    static constexpr std::string_view strUrl = R"(\[url=[^\]]*\].*?\[/url\])";
    static constexpr std::string_view strUrlShell =
        R"(\[url=[^\]]*\]\[u\](\[c\])*?(\[[0-9,a-f,A-F]{6}\])+?\K.*?(?=(\[-\])+(\[\/c\])*\[/u\]\[/url\]))";
    static constexpr std::string_view strAllMatchs =
        R"(\[(\d)#(.+?)(:{1}(.+?))?\]|\{Audio=.*\}|\[url=[^\]]*\].*?\[/url\])";
    static constexpr std::string_view strNotFinishedColor = R"(\[[0-9,a-f,A-F]{6}\]((?!\[[0-9,a-f,A-F]{6}\]).)*?\[-\])";
    static constexpr std::string_view strNum = R"(^[0-9]*$)";
    static constexpr std::string_view strNiceName = R"(^[\x{4E00}-\x{9FA5}A-Za-z0-9]+$)";
    static constexpr std::string_view FormtStringRegexPattern = R"((#i)(\[)(\d+)(\]))";
    static constexpr std::string_view strReplaceItemPattern = R"(\d+)";
    static constexpr std::string_view strInputTag = R"(\[(\-{0,1}\d)#(.+?)(:{1}(.+?))?\])";
    static constexpr std::string_view strNumber = R"([1-9]\d*)";

    static constexpr std::string_view m_MatchParenthesisContent = R"([\(].*[?=\)])";
    static constexpr std::string_view m_MatchRidParenthesisHeadEnd = R"([^(].*[^)$])";
    static constexpr std::string_view m_MatchTagFormat = R"(\[(Inlet:|-)(.*)\:])";
    static constexpr std::string_view m_MatchTagHeadEnd = R"(\[Inlet:|\[-|:\])";
    static constexpr std::string_view m_MatchColorTagHead = R"(<color=#[0-9a-fA-F]{6}>)";
    static constexpr std::string_view m_MatchColorTagEnd = R"(</color>)";
    static constexpr std::string_view m_MatchUrlFormat = R"(\[url=[^\]]*\])";
    static constexpr std::string_view m_MatchInputFormat = R"((\[[\[#][^\[\]#][^\]]*\]|[@][^@][^\s]*\s))";
    static constexpr std::string_view MatchRetractFormat = R"(\[retract=[^\]]*\])";
    static constexpr std::string_view m_MatchRichBlodHead = R"(<b>)";
    static constexpr std::string_view m_MatchRichBlodEnd = R"(</b>)";

    static const Regex face_matchs;
    static const Regex audio_matchs;
    static const Regex url_matchs;
    static const Regex urlShell_matchs;
    static const Regex all_matchs;
    static const Regex NotFinishedColorPartten;
    static const Regex NumRegex;
    static const Regex NiceNameRegex;
    static const Regex FormtStringByMatch;  // case-insensitive
    static const Regex ReplaceItemRegex;
    static const Regex _inputTagRegex;  // "." also matches a line feed
    static const Regex m_MatchNumber;

    // Removes colour tags, their ends, bold tags and their ends, in that order.
    static std::string RemoveRichText(std::string_view strContent);
};

}  // namespace Engine::Framework
