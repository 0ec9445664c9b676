/*
 * Makes secrets from OpenSSL's random generator, and normalises, hashes and compares them. The
 * functions share no state; a failing generator or digest throws, so no caller goes on with a
 * buffer of zeros.
 */
#include "server/secrets.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "server/protocol.hpp"

namespace server {
namespace {

// The high half of each byte goes first: 58 becomes "3a", as 58 >> 4 is 3 and 58 & 15 is 10.
std::string to_hex(const unsigned char* data, std::size_t size) {
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t k = 0; k < size; ++k) {
    text.push_back(DIGITS[data[k] >> 4]);
    text.push_back(DIGITS[data[k] & 15]);
  }
  return text;
}

}  // namespace

// `bytes` must not be negative, as the cast would turn it into a huge size; 16 gives 32
// characters.
std::string random_hex(int bytes) {
  std::vector<unsigned char> data(static_cast<std::size_t>(bytes));
  if (RAND_bytes(data.data(), bytes) != 1) {
    throw std::runtime_error("no random numbers from the system");
  }
  return to_hex(data.data(), data.size());
}

std::string random_code() {
  static_assert(CODE_ALPHABET.size() == 32);
  std::array<unsigned char, CODE_CHARS> data{};
  if (RAND_bytes(data.data(), static_cast<int>(data.size())) != 1) {
    throw std::runtime_error("no random numbers from the system");
  }
  std::string code;
  for (const unsigned char c : data) {
    code.push_back(CODE_ALPHABET[c & 31U]);  // 32 divides 256: no bias
  }
  return code;
}

std::optional<std::string> typed_code(std::string_view text) {
  std::string code;
  for (const char c : text) {
    if (c == ' ' || c == '-') {
      continue;
    }
    const char upper =
        static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The length is tested before the symbol is added, so one symbol too many refuses the text
    // instead of being cut off.
    if (CODE_ALPHABET.find(upper) == std::string_view::npos ||
        code.size() == CODE_CHARS) {
      return std::nullopt;
    }
    code.push_back(upper);
  }
  if (code.size() != CODE_CHARS) {
    return std::nullopt;
  }
  return code;
}

std::string digest_hex(std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(),
                 nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  // `size` is now 32, the length of a SHA-256, so the unused rest of the buffer stays out of the
  // 64 characters.
  return to_hex(digest.data(), size);
}

bool same_secret(std::string_view a, std::string_view b) {
  // The lengths are no secret: every token and digest has a fixed one.
  return a.size() == b.size() &&
         CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace server
