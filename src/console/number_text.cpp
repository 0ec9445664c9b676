#include "console/number_text.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace console {

namespace {

// An unsigned whole number of up to 256 bits: enough for a float's 24-bit
// significand times 5^53 (the smallest denormal) or shifted by 2^73 (the
// largest float), so the intermediate number is rounded exactly.
class Wide {
 public:
  explicit Wide(std::uint32_t value) { limb_[0] = value; }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limb_) {
      const std::uint64_t product =
          static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  // Divides in place; gives the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    // From the most significant limb down.
    for (std::size_t i = limb_.size(); i-- > 0;) {
      std::uint32_t& limb = limb_[i];
      const std::uint64_t part = (remainder << 32) | limb;
      limb = static_cast<std::uint32_t>(part / divisor);
      remainder = part % divisor;
    }
    return static_cast<std::uint32_t>(remainder);
  }

  void shift_left(int bits) {
    for (; bits >= 31; bits -= 31) {
      multiply(1u << 31);
    }
    multiply(1u << bits);
  }

  // Small enough by construction: the intermediate number is below 2^29.
  std::uint64_t low() const {
    return (static_cast<std::uint64_t>(limb_[1]) << 32) | limb_[0];
  }

 private:
  std::array<std::uint32_t, 8> limb_{};
};

constexpr std::uint32_t FIVE_POW_13 =
    1220703125u;  // the largest 5^n in 32 bits

void multiply_by_five_pow(Wide& x, int n) {
  for (; n >= 13; n -= 13) {
    x.multiply(FIVE_POW_13);
  }
  std::uint32_t rest = 1;
  for (; n > 0; --n) {
    rest *= 5;
  }
  x.multiply(rest);
}

// Divides by 5^fives x 2^twos in place; says whether nothing was lost.
// floor(floor(x / a) / b) = floor(x / (a b)), so the steps may be chained.
bool divide_exactly(Wide& x, int fives, int twos) {
  bool exact = true;
  for (; fives >= 13; fives -= 13) {
    exact = x.divide(FIVE_POW_13) == 0 && exact;
  }
  std::uint32_t rest = 1;
  for (; fives > 0; --fives) {
    rest *= 5;
  }
  exact = x.divide(rest) == 0 && exact;
  for (; twos >= 31; twos -= 31) {
    exact = x.divide(1u << 31) == 0 && exact;
  }
  exact = x.divide(1u << twos) == 0 && exact;
  return exact;
}

// Smallest k with 2^j x 10^k >= 2^24, that is k = ceil((24 - j) log10 2).
// 30103 / 100000 is within 5e-9 of log10 2, and for |24 - j| <= 173 the
// product is never closer than 0.004 to a whole number (except at 0), so the
// ceiling is the true one.
int decimal_scale(int j) {
  const long t = 24L - j;
  const long scaled = t * 30103L;
  return static_cast<int>(scaled >= 0 ? (scaled + 99999L) / 100000L
                                      : -((-scaled) / 100000L));
}

// N = |value| x 10^k rounded to nearest, halves to even, with the
// significand m and binary exponent e of |value| = m x 2^e.
std::uint64_t intermediate(std::uint32_t m, int e, int k) {
  Wide x(m);
  if (k > 0) {
    multiply_by_five_pow(x, k);
  }
  const int twos = e + k;
  if (twos > 0) {
    x.shift_left(twos);
  }
  // Halve the divisor's reach: floor(2x / d) tells below, at or above half.
  x.shift_left(1);
  const bool exact = divide_exactly(x, k < 0 ? -k : 0, twos < 0 ? -twos : 0);
  const std::uint64_t doubled = x.low();
  std::uint64_t n = doubled / 2;
  if (doubled % 2 == 1) {
    const bool tie = exact;
    if (!tie || n % 2 == 1) {
      ++n;
    }
  }
  return n;
}

void append_digits(std::string& out, std::uint32_t digits) {
  char buffer[8];
  int length = 0;
  do {
    buffer[length++] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits > 0);
  while (length > 0) {
    out += buffer[--length];
  }
}

int digit_count(std::uint32_t digits) {
  int n = 1;
  for (; digits >= 10; digits /= 10) {
    ++n;
  }
  return n;
}

}  // namespace

std::string number_text(float value) {
  std::string out(1, std::signbit(value) ? '-' : ' ');
  if (std::isnan(value)) {
    // Never produced by the game's arithmetic; shown rather than crashing.
    return " NAN";
  }
  if (std::isinf(value)) {
    return out + "INF";
  }
  // Copied, not bit_cast: the web build's standard library lacks it.
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  if (biased == 0 && m == 0) {
    return " 0";  // also for -0
  }
  int e = -149;
  if (biased != 0) {
    m |= 0x800000;
    e = biased - 150;
  }
  const int j = static_cast<int>(std::bit_width(m)) - 1 + e;
  const int k = decimal_scale(j);

  // N has 8 or 9 digits and stands for N x 10^-k.
  std::uint64_t n = intermediate(m, e, k);
  int exponent = -k;
  if (n >= 100000000) {
    n /= 10;  // the ninth digit is dropped, not rounded
    ++exponent;
  }
  const std::uint64_t eighth = n % 10;
  auto digits = static_cast<std::uint32_t>(n / 10);
  ++exponent;
  if (eighth >= 5) {
    ++digits;
    if (digits == 10000000) {
      digits = 1;
      exponent += 7;
    }
  }
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }

  const int count = digit_count(digits);
  if (exponent >= -7 && count + exponent <= 7) {
    if (count + exponent <= 0) {
      out += '.';
      out.append(static_cast<std::size_t>(-(count + exponent)), '0');
      append_digits(out, digits);
    } else if (exponent >= 0) {
      append_digits(out, digits);
      out.append(static_cast<std::size_t>(exponent), '0');
    } else {
      std::string all;
      append_digits(all, digits);
      const auto whole = static_cast<std::size_t>(count + exponent);
      out.append(all, 0, whole);
      out += '.';
      out.append(all, whole);
    }
    return out;
  }

  std::string all;
  append_digits(all, digits);
  out += all[0];
  if (count > 1) {
    out += '.';
    out.append(all, 1);
  }
  const int power = count - 1 + exponent;
  out += 'E';
  out += power < 0 ? '-' : '+';
  const int magnitude = power < 0 ? -power : power;
  out += static_cast<char>('0' + magnitude / 10);
  out += static_cast<char>('0' + magnitude % 10);
  return out;
}

std::string number_text(std::int16_t value) {
  const int wide = value;
  std::string out(1, wide < 0 ? '-' : ' ');
  out += std::to_string(wide < 0 ? -wide : wide);
  return out;
}

}  // namespace console
