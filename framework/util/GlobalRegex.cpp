/*
 * Builds the shared expressions from their pattern constants during static initialisation, and
 * strips colour and bold tags from text. Static initialisers in other source files may run before
 * these objects are built, so they must not use them.
 */
#include "framework/util/GlobalRegex.h"

namespace Engine::Framework {

const Regex GlobalRegex::face_matchs{strExpression};
const Regex GlobalRegex::audio_matchs{strAudio};
const Regex GlobalRegex::url_matchs{strUrl};
const Regex GlobalRegex::urlShell_matchs{strUrlShell};
const Regex GlobalRegex::all_matchs{strAllMatchs};
const Regex GlobalRegex::NotFinishedColorPartten{strNotFinishedColor};
const Regex GlobalRegex::NumRegex{strNum};
const Regex GlobalRegex::NiceNameRegex{strNiceName};
const Regex GlobalRegex::FormtStringByMatch{FormtStringRegexPattern, Regex::IgnoreCase};
const Regex GlobalRegex::ReplaceItemRegex{strReplaceItemPattern};
const Regex GlobalRegex::_inputTagRegex{strInputTag, Regex::Singleline};
const Regex GlobalRegex::m_MatchNumber{strNumber};

std::string GlobalRegex::RemoveRichText(std::string_view strContent) {
    // Compiled on first use; the tag patterns are kept as text for the game code.
    static const Regex colorHead{m_MatchColorTagHead};
    static const Regex colorEnd{m_MatchColorTagEnd};
    static const Regex boldHead{m_MatchRichBlodHead};
    static const Regex boldEnd{m_MatchRichBlodEnd};
    // Each pass works on the result of the one before and deletes only tags:
    // "<color=#ff0000><b>Hi</b></color>" becomes "<b>Hi</b></color>", "<b>Hi</b>", "Hi</b>" and
    // finally "Hi".
    std::string text = colorHead.Replace(strContent, "");
    text = colorEnd.Replace(text, "");
    text = boldHead.Replace(text, "");
    return boldEnd.Replace(text, "");
}

}  // namespace Engine::Framework
