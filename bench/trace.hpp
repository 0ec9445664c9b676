#pragma once

// The messages one seat of the real server got, cut at each key message
// it sent: what the load tool keeps and the bare relay plays back.
// On disk: a count of chunks; for each, a count of messages; for each, its
// length and bytes (counts and lengths as 32-bit little-endian numbers).
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;
using Trace = std::vector<std::vector<Bytes>>;

inline void write_count(std::ofstream& out, std::size_t count) {
  const auto value = static_cast<std::uint32_t>(count);
  const char bytes[4] = {static_cast<char>(value & 0xff),
                         static_cast<char>(value >> 8 & 0xff),
                         static_cast<char>(value >> 16 & 0xff),
                         static_cast<char>(value >> 24 & 0xff)};
  out.write(bytes, 4);
}

inline std::uint32_t read_count(std::ifstream& in) {
  unsigned char bytes[4] = {};
  in.read(reinterpret_cast<char*>(bytes), 4);
  return static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                    bytes[3] << 24);
}

inline void write_trace(const std::string& path, const Trace& trace) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  write_count(out, trace.size());
  for (const auto& chunk : trace) {
    write_count(out, chunk.size());
    for (const Bytes& message : chunk) {
      write_count(out, message.size());
      out.write(reinterpret_cast<const char*>(message.data()),
                static_cast<std::streamsize>(message.size()));
    }
  }
}

// Empty when the file cannot be read whole.
inline Trace read_trace(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Trace trace(read_count(in));
  for (auto& chunk : trace) {
    chunk.resize(read_count(in));
    for (Bytes& message : chunk) {
      message.resize(read_count(in));
      in.read(reinterpret_cast<char*>(message.data()),
              static_cast<std::streamsize>(message.size()));
    }
  }
  return in ? trace : Trace();
}

}  // namespace bench
