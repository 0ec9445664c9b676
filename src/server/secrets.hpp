#pragma once

#include <string>
#include <string_view>

namespace server {

// `bytes` random bytes from the system's generator, in lower-case hex.
std::string random_hex(int bytes);
// The SHA-256 of a text, in hex: a room keeps only this of each seat's
// token, so its files give away no way in.
std::string digest_hex(std::string_view text);
// Equal texts, compared in a time that does not depend on where they
// differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace server
