/*
 * Reads the small JSON bodies of room requests with a hand-written scanner and builds the answers
 * by joining strings. The scanner shortens its view from the front as pieces are taken, and the
 * parsers ask for the pieces in turn, returning nullopt at the first that doesn't fit. It knows
 * flat objects, short strings without escapes and single digits, no more of JSON. The answers
 * insert their strings as they are, so these must need no escaping.
 */
#include "server/room_json.hpp"

#include <sstream>

namespace server {
namespace {

class Scanner {
 public:
  // Holds a view, not a copy: the body must outlive the scanner and the words it returns.
  explicit Scanner(std::string_view text) : text_(text) {}
  void blanks() {
    while (!text_.empty() && (text_[0] == ' ' || text_[0] == '\t' ||
                              text_[0] == '\n' || text_[0] == '\r')) {
      text_.remove_prefix(1);
    }
  }
  // On a mismatch only the blanks are gone, so the caller can try another character next.
  bool take(char c) {
    blanks();
    if (text_.empty() || text_[0] != c) {
      return false;
    }
    text_.remove_prefix(1);
    return true;
  }
  std::optional<std::string_view> word() {
    if (!take('"')) {
      return std::nullopt;
    }
    // A backslash is an ordinary character here, so an escaped quote ends the word.
    const auto end = text_.find('"');
    if (end > 24) {  // npos too: no closing quote
      return std::nullopt;
    }
    const auto found = text_.substr(0, end);
    text_.remove_prefix(end + 1);
    return found;
  }
  std::optional<int> digit() {
    blanks();
    if (text_.empty() || text_[0] < '0' || text_[0] > '9') {
      return std::nullopt;
    }
    const int value = text_[0] - '0';
    text_.remove_prefix(1);
    if (!text_.empty() && text_[0] >= '0' && text_[0] <= '9') {
      return std::nullopt;  // no count has two digits
    }
    return value;
  }
  bool done() {
    blanks();
    return text_.empty();
  }

 private:
  std::string_view text_;
};

}  // namespace

std::optional<RoomRequest> parse_room_request(std::string_view body) {
  Scanner scan(body);
  RoomRequest request;
  bool players = false;
  bool computers = false;
  bool level = false;
  if (!scan.take('{')) {
    return std::nullopt;
  }
  if (!scan.take('}')) {
    do {
      const auto key = scan.word();
      if (!key || !scan.take(':')) {
        return std::nullopt;
      }
      if (*key == "level") {
        const auto name = scan.word();
        const auto named = name ? strategy::level_named(*name) : std::nullopt;
        if (!named || level) {
          return std::nullopt;
        }
        level = true;
        request.level = *named;
        // In a do-while this goes to the condition, which still takes the comma.
        continue;
      }
      const auto value = scan.digit();
      // An unknown key gets `computers` here too, but the next check refuses it before `seen` is
      // set.
      bool& seen = *key == "players" ? players : computers;
      if (!value || (*key != "players" && *key != "computers") || seen) {
        return std::nullopt;
      }
      seen = true;
      (*key == "players" ? request.players : request.computers) = *value;
    } while (scan.take(','));
    if (!scan.take('}')) {
      return std::nullopt;
    }
  }
  // `players` must have been given, though the request has a default: {} comes this far and is
  // refused.
  if (!scan.done() || !players || request.players < 2 || request.players > 4 ||
      request.computers > 3 || request.computers >= request.players) {
    return std::nullopt;
  }
  return request;
}

std::string room_answer(std::string_view base,
                        std::string_view id,
                        const std::vector<std::string>& tokens,
                        const std::vector<std::string>& codes) {
  const std::string room = std::string(base) + "/room/" + std::string(id);
  std::ostringstream answer;
  answer << R"({"room":")" << id << R"(","seats":[)";
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    // The token follows '#', a part of the link that browsers don't send to the server.
    answer << (k > 0 ? "," : "") << '"' << room << "/seat/" << k + 1 << '#'
           << tokens[k] << '"';
  }
  answer << R"(],"codes":[)";
  for (std::size_t k = 0; k < codes.size(); ++k) {
    answer << (k > 0 ? "," : "") << '"' << codes[k] << '"';
  }
  answer << R"(],"watch":")" << room << "/watch\"}\n";
  return answer.str();
}

std::optional<std::string> parse_code_request(std::string_view body) {
  Scanner scan(body);
  if (!scan.take('{')) {
    return std::nullopt;
  }
  const auto key = scan.word();
  if (!key || *key != "code" || !scan.take(':')) {
    return std::nullopt;
  }
  const auto code = scan.word();
  if (!code || !scan.take('}') || !scan.done()) {
    return std::nullopt;
  }
  // Copied, since the word points into the request's body.
  return std::string(*code);
}

std::string code_answer(std::string_view base,
                        std::string_view id,
                        int seat,
                        std::string_view code) {
  std::ostringstream answer;
  answer << R"({"room":")" << id << R"(","seat":)" << seat << R"(,"link":")"
         << base << "/room/" << id << "/seat/" << seat << '#' << code
         << "\"}\n";
  return answer.str();
}

std::string error_answer(std::string_view reason) {
  return R"({"error":")" + std::string(reason) + "\"}\n";
}

}  // namespace server
