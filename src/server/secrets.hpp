#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

// `bytes` random bytes from the system's generator, in lower-case hex.
std::string random_hex(int bytes);
// A seat's invitation code: CODE_CHARS symbols of CODE_ALPHABET, drawn
// from the system's generator (5 bits each).
std::string random_code();
// A code as someone typed it: upper or lower case, with blanks or dashes
// between its symbols; nullopt for anything that cannot be one.
std::optional<std::string> typed_code(std::string_view text);
// The SHA-256 of a text, in hex: a room keeps only this of each seat's
// token, so its files give away no way in.
std::string digest_hex(std::string_view text);
// Equal texts, compared in a time that does not depend on where they
// differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace server
