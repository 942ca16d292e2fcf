/*
 * Feeds nlohmann's SAX parser with handlers that count nesting, so a document that is too deep is
 * stopped during the read. ParseJson, ParseOrderedJson and ParseCbor go through ParseLimited,
 * whose LimitedDomBuilder passes each event on to the library's DOM builder. CheckJson uses
 * LimitedAcceptor, which keeps nothing but the depth. Both handlers write the reason for a refusal
 * through a DepthGuard into the caller's error string, which must outlive them.
 */
#include "base/JsonParse.h"

#include <utility>

namespace rt {
namespace {

std::string TooDeep(int maxDepth) {
    return "nested deeper than " + std::to_string(maxDepth) + " levels";
}

// Counts the open arrays and objects and stops the reader at the first one
// past the limit. The reader itself keeps no recursion of its own for JSON;
// for CBOR each level is one call, so stopping at the limit bounds the stack
// as well.
class DepthGuard {
public:
    DepthGuard(std::string& error, int maxDepth) : m_error(error), m_maxDepth(maxDepth) {}

    // Returning false makes the parser stop without calling parse_error, so the text set here
    // stays. With maxDepth 2, "[[[" is refused at the third bracket, when m_depth becomes 3.
    bool Open() {
        if (++m_depth > m_maxDepth) {
            m_error = TooDeep(m_maxDepth);
            return false;
        }
        return true;
    }
    void Close() { --m_depth; }
    void Refuse(const std::exception& ex) { m_error = ex.what(); }

private:
    std::string& m_error;
    const int m_maxDepth;
    int m_depth = 0;
};

// nlohmann's own DOM builder with the depth guard in front of it.
template <typename BasicJson>
class LimitedDomBuilder {
public:
    using number_integer_t = typename BasicJson::number_integer_t;
    using number_unsigned_t = typename BasicJson::number_unsigned_t;
    using number_float_t = typename BasicJson::number_float_t;
    using string_t = typename BasicJson::string_t;
    using binary_t = typename BasicJson::binary_t;

    // Without exceptions the DOM builder answers a syntax error by returning false and marking
    // itself failed, instead of throwing.
    LimitedDomBuilder(BasicJson& result, std::string& error, int maxDepth)
        : m_dom(result, /*allow_exceptions=*/false), m_guard(error, maxDepth) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool value) { return m_dom.boolean(value); }
    bool number_integer(number_integer_t value) { return m_dom.number_integer(value); }
    bool number_unsigned(number_unsigned_t value) { return m_dom.number_unsigned(value); }
    bool number_float(number_float_t value, const string_t& text) {
        return m_dom.number_float(value, text);
    }
    bool string(string_t& value) { return m_dom.string(value); }
    // Reached only from CBOR input; JSON text has no byte strings.
    bool binary(binary_t& value) { return m_dom.binary(value); }
    // The guard comes first, so the DOM builder never sees a container past the limit.
    bool start_object(std::size_t size) { return m_guard.Open() && m_dom.start_object(size); }
    bool key(string_t& value) { return m_dom.key(value); }
    bool end_object() {
        // Undoes the matching Open, so the count follows nesting and not the number of containers:
        // "[[],[]]" reaches 2, not 3.
        m_guard.Close();
        return m_dom.end_object();
    }
    bool start_array(std::size_t size) { return m_guard.Open() && m_dom.start_array(size); }
    bool end_array() {
        m_guard.Close();
        return m_dom.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        // The library passes different exception types here, such as a syntax error or a number
        // out of range; what() gives the reason for each.
        m_guard.Refuse(ex);
        return m_dom.parse_error(position, token, ex);
    }

private:
    nlohmann::detail::json_sax_dom_parser<BasicJson> m_dom;
    DepthGuard m_guard;
};

// Accepts or refuses without building anything.
class LimitedAcceptor {
public:
    using Json = nlohmann::json;

    // Uses the same limit as ParseJson's default, so the two agree on which depth is accepted.
    explicit LimitedAcceptor(std::string& error) : m_guard(error, kMaxJsonDepth) {}

    // In this class true only tells the parser to go on; the value is dropped.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool start_object(std::size_t) { return m_guard.Open(); }
    bool key(Json::string_t&) { return true; }
    bool end_object() {
        m_guard.Close();
        return true;
    }
    bool start_array(std::size_t) { return m_guard.Open(); }
    bool end_array() {
        m_guard.Close();
        return true;
    }
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        m_guard.Refuse(ex);
        return false;
    }

private:
    DepthGuard m_guard;
};

template <typename BasicJson, typename Input>
std::optional<BasicJson> ParseLimited(Input&& input, nlohmann::json::input_format_t format,
                                      std::string& error, int maxDepth = kMaxJsonDepth) {
    // An empty error means "no reason recorded" further down, so text left from an earlier call
    // must go first.
    error.clear();
    BasicJson result;
    LimitedDomBuilder<BasicJson> builder(result, error, maxDepth);
    bool ok = false;
    try {
        // Strict mode demands that the input ends after the value: "1 2" is refused.
        ok = BasicJson::sax_parse(std::forward<Input>(input), &builder, format, /*strict=*/true);
    } catch (const nlohmann::json::exception& e) {
        error = e.what();  // a declared length beyond what a container can hold
        return std::nullopt;
    }
    // A refusal by the guard or a syntax error has already filled error; the general text covers a
    // stop that gave no reason.
    if (!ok || result.is_discarded()) {
        if (error.empty()) {
            error = "not a complete document";
        }
        return std::nullopt;
    }
    return result;
}

}  // namespace

std::optional<nlohmann::json> ParseJson(std::string_view text, std::string& error, int maxDepth) {
    return ParseLimited<nlohmann::json>(text, nlohmann::json::input_format_t::json, error,
                                        maxDepth);
}

std::optional<nlohmann::ordered_json> ParseOrderedJson(std::string_view text, std::string& error) {
    return ParseLimited<nlohmann::ordered_json>(text, nlohmann::json::input_format_t::json, error);
}

bool CheckJson(std::string_view text, std::string& error) {
    error.clear();
    LimitedAcceptor acceptor(error);
    // The defaults of sax_parse are JSON format and strict, matching what ParseLimited asks for.
    const bool ok = nlohmann::json::sax_parse(text, &acceptor);
    if (!ok && error.empty()) {
        error = "not a complete document";
    }
    return ok;
}

std::optional<nlohmann::json> ParseCbor(std::span<const std::uint8_t> bytes, std::string& error) {
    return ParseLimited<nlohmann::json>(bytes, nlohmann::json::input_format_t::cbor, error);
}

}  // namespace rt
