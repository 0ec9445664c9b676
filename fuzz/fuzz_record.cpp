// The game record's reader and replayer, on arbitrary bytes. The first
// byte chooses how the rest is taken: even, as a record file as it is (its
// checksums mostly wrong); odd, as the lines of a record after its first,
// each given its right checksum, so that what the lines say is read and
// replayed, in the format its next bits choose (this one or one of
// before, whose answers are checked by the screen and whose computers are
// asked again). Either way the record is read or refused with its line,
// and a record read is replayed or refused; one read writes back to a
// record that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/record.hpp"
#include "record/recording.hpp"
#include "run/kept_play.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

std::string checksummed(int format, std::string_view lines) {
  record::Writer writer;
  std::string out = writer.first_line(format);
  std::size_t at = 0;
  while (at < lines.size()) {
    std::size_t end = lines.find('\n', at);
    if (end == std::string_view::npos) {
      end = lines.size();
    }
    out += writer.line(lines.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1,
                              size - 1);
  constexpr int FORMATS = record::FORMAT_VERSION - record::FIRST_FORMAT + 1;
  const int format = record::FORMAT_VERSION - (data[0] >> 1U) % FORMATS;
  const std::string text =
      (data[0] & 1U) != 0 ? checksummed(format, rest) : std::string(rest);
  record::Record read;
  try {
    read = record::parse_record(text);
  } catch (const record::RecordError& error) {
    if (error.line() < 1) {
      fail("a refusal without its line");
    }
    return 0;
  }
  const record::Record again =
      record::parse_record(record::format_record(read));
  if (!(again.header == read.header) || !(again.blocks == read.blocks) ||
      again.finished != read.finished) {
    fail("a record written back reads otherwise");
  }
  try {
    (void)run::check_record(read);
  } catch (const record::RecordError& error) {
    if (error.line() < 1 || error.line() > read.lines) {
      fail("a replay refused on a line the record does not have");
    }
  }
  return 0;
}
