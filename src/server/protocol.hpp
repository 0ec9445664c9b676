#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.hpp"
#include "console/screen.hpp"

// What travels on a room's WebSocket, both ways, in binary frames whose
// first byte says what they carry. The page (web/remote.js) and the
// terminal client read the same frames.
namespace server {

using Bytes = std::vector<std::uint8_t>;

// --- from the server ---
enum class Tag : std::uint8_t {
  FRAME = 'F',    // changed cells, the cursor and the border
  STATUS = 'S',   // seats, whose prompt it is, who is away
  REFUSED = 'N',  // a key of this client was dropped: not its prompt
  BEEP = 'B',
  ERROR = 'E',         // why the server closes this link (then it closes)
  NOTICE = 'M',        // a line about the room for its people; empty: no more
  ANSWERS = 'A',       // how many answers the game has taken
  LATE_REFUSED = 'X',  // keys typed while the link was down, not taken
  HELLO = 'H',         // from the client: its seat's token or code
  KEYS = 'K',          // from the client: keys
  LATE_KEYS = 'L',     // from the client: keys typed while its link was down
  // The room's talk, beside the game and never in its record.
  SAY = 'T',          // from the client: a line of chat
  CHAT_SWITCH = 'W',  // from seat 1: chat on (1) or off (0)
  CHAT = 'C',         // a line of chat: who said it, and what
  CHAT_OPEN = 'O',    // whether the room's chat is on
  NAMES = 'P',        // the players' names, once the game knows them
  STORY = 'Y',        // the game's story so far (run/story_json.hpp)
  MOVE = 'G',         // the move and the game's length, from the first move
  // From seat 1: a computer at a level plays an away seat until its
  // person comes back; and to the host, why not.
  GIVE = 'V',
  GIVE_REFUSED = 'D',
};

// A frame's cells are packed as the page draws them (console::pack_cell).
constexpr int FRAME_HEADER = 12;

struct FrameState {
  console::Screen screen;
  console::CursorState cursor;
  int border = 0;
};

// The cells of `now` that differ from `before`; all of them when there is
// no `before` or the width changed.
Bytes encode_frame(const FrameState& now, const FrameState* before);
// Applies a frame to `state`; false when the bytes are not a frame.
bool apply_frame(std::span<const std::uint8_t> bytes, FrameState& state);

constexpr int MAX_SEATS = 4;

struct Status {
  int seat = 0;  // the reader's own seat; 0 for a watcher
  int players = 0;
  int turn = 0;       // whose answer the game waits for; 0 for nobody's
  int away = 0;       // bit s-1 set: seat s has nobody at it
  int computers = 0;  // bit s-1 set: a computer plays seat s
  bool ended = false;
  friend bool operator==(const Status&, const Status&) = default;
};
Bytes encode_status(const Status& status);
std::optional<Status> decode_status(std::span<const std::uint8_t> bytes);

// Why a link or a room is refused when the server is out of something
// (descriptors, memory, threads): the one request fails, the rest go on.
constexpr std::string_view SERVER_FULL = "the server is full, try later";
// A seat's link whose token or code is not the seat's.
constexpr std::string_view WRONG_TOKEN = "this link's seat key is wrong";
constexpr std::string_view WRONG_CODE = "this seat's code is wrong";
// A room's link that leads nowhere.
constexpr std::string_view NO_SUCH_SEAT =
    "This server has no such room or seat: check the link you were given.";

Bytes encode_refused(int turn);
Bytes encode_answers(std::uint32_t answers);
std::optional<std::uint32_t> decode_answers(
    std::span<const std::uint8_t> bytes);
// How many of them.
Bytes encode_late_refused(std::size_t keys);
Bytes encode_tag(Tag tag);
Bytes encode_error(std::string_view reason);
Bytes encode_notice(std::string_view text);
Bytes encode_give_refused(std::string_view why);

// A chat line's speaker: a seat, a watcher (0), or the server itself
// telling one client about its own line (SERVER_SPEAKER, no name).
constexpr int SERVER_SPEAKER = 255;
struct ChatLine {
  int seat = 0;
  std::string name;  // UTF-8, at most 255 bytes
  std::string text;  // UTF-8, already cleaned
  friend bool operator==(const ChatLine&, const ChatLine&) = default;
};
Bytes encode_chat(const ChatLine& line);
std::optional<ChatLine> decode_chat(std::span<const std::uint8_t> bytes);
Bytes encode_chat_open(bool open);
// Seat 1 first; an empty name for a seat not named yet.
Bytes encode_names(const std::vector<std::string>& names);
// The story's JSON as it is, for the page's chart.
Bytes encode_story(std::string_view json);

// How far the game is, as a list of games says it: the move
// (game::move_number) of the game's length.
struct MoveCount {
  int move = 0;
  int max_moves = 0;
  friend bool operator==(const MoveCount&, const MoveCount&) = default;
};
Bytes encode_move(const MoveCount& count);
std::optional<MoveCount> decode_move(std::span<const std::uint8_t> bytes);
std::optional<std::vector<std::string>> decode_names(
    std::span<const std::uint8_t> bytes);

// --- from a client ---
// A seat's token: 128 random bits, in hex in its link and its hello.
constexpr int TOKEN_BYTES = 16;
constexpr std::size_t TOKEN_CHARS = std::size_t{2} * TOKEN_BYTES;
constexpr std::size_t MAX_KEYS_PER_MESSAGE = 64;
// A seat's code, typed by a person: no 0/O, 1/I to mistake.
constexpr std::string_view CODE_ALPHABET = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::size_t CODE_CHARS = 10;

struct ClientMessage {
  Tag tag = Tag::KEYS;
  std::string token;               // HELLO: empty for a watcher
  std::vector<console::Key> keys;  // KEYS, LATE_KEYS
  std::uint32_t answers = 0;       // LATE_KEYS: the count they were typed at
  std::string text;                // SAY: as sent, not yet cleaned
  bool on = false;                 // CHAT_SWITCH
  int seat = 0;                    // GIVE: the seat, 1 to MAX_SEATS
  int level = 0;                   // GIVE: strategy::Level as a number
};
// Nothing is trusted: anything but a well-formed HELLO, KEYS, LATE_KEYS,
// SAY, CHAT_SWITCH or GIVE is nullopt, and the server closes that link.
std::optional<ClientMessage> decode_client(std::span<const std::uint8_t> bytes);
Bytes encode_hello(std::string_view token);
Bytes encode_keys(std::span<const console::Key> keys);
Bytes encode_say(std::string_view text);
Bytes encode_chat_switch(bool on);
Bytes encode_give(int seat, int level);
Bytes encode_late_keys(std::uint32_t answers,
                       std::span<const console::Key> keys);

// A key the game knows: a character, an extended key or a typed glyph.
bool known_key(std::uint16_t value);

}  // namespace server
