// What a room's clients send, and the server's other decoders of outside
// input, on arbitrary bytes. A message the decoder takes must encode back to
// the very bytes it came from; a frame that applies must rebuild the same
// screen from its own encoding; the room request and the paths are judged
// without a crash, and a path that names a file names a plain one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "server/protocol.hpp"
#include "server/requests.hpp"
#include "server/room_json.hpp"

namespace {

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

// The bytes a client would send for the message.
server::Bytes encoded(const server::ClientMessage& message) {
  using server::Tag;
  if (message.tag == Tag::HELLO) {
    return server::encode_hello(message.token);
  }
  if (message.tag == Tag::SAY) {
    return server::encode_say(message.text);
  }
  if (message.tag == Tag::CHAT_SWITCH) {
    return server::encode_chat_switch(message.on);
  }
  if (message.tag == Tag::GIVE) {
    return server::encode_give(message.seat, message.level);
  }
  if (message.tag == Tag::LATE_KEYS) {
    return server::encode_late_keys(message.answers, message.keys);
  }
  return server::encode_keys(message.keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto message = server::decode_client(bytes)) {
    check(encoded(*message) == server::Bytes(bytes.begin(), bytes.end()));
  }

  server::FrameState state;
  if (server::apply_frame(bytes, state)) {
    server::FrameState rebuilt;
    check(server::apply_frame(server::encode_frame(state, nullptr), rebuilt));
    check(rebuilt.screen == state.screen);
    check(rebuilt.cursor == state.cursor);
  }
  if (const auto status = server::decode_status(bytes)) {
    check(server::encode_status(*status) ==
          server::Bytes(bytes.begin(), bytes.end()));
  }
  if (const auto move = server::decode_move(bytes)) {
    check(server::encode_move(*move) ==
          server::Bytes(bytes.begin(), bytes.end()));
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto request = server::parse_room_request(text)) {
    check(request->players >= 2 && request->players <= 4 &&
          request->computers >= 0 && request->computers < request->players);
  }
  const server::Route route = server::route_of(text);
  if (route.kind == server::Route::FILE) {
    check(route.file.find('/') == std::string::npos &&
          !route.file.starts_with('.'));
  }
  check(route.room.empty() || server::valid_room_id(route.room));
  return 0;
}
