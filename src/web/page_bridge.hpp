#pragma once

#include <cstdint>

// What the page does for the game (page_bridge.js). Only the two waits
// suspend the program; everything else returns at once.
extern "C" {
// The glyph of every code page 437 code, the sixteen colours as 48 bytes
// of red, green and blue, the key names (key_names_text) and the code of
// any other character; the key code where the pictures of control codes
// typed as characters start (typed_glyph).
void web_start(const std::uint32_t* glyphs,
               const std::uint8_t* palette,
               const char* key_names,
               int other_key,
               int typed_glyph_base);
// Draws `count` packed cells (pack_cell) and the cursor, border and width.
void web_present(const std::uint32_t* cells,
                 int count,
                 int width,
                 int cursor_row,
                 int cursor_column,
                 int cursor_visible,
                 int first_line,
                 int last_line,
                 int border);
// The next key; the program sleeps until one comes.
int web_wait_key();
// A key already typed, or -1.
int web_poll_key();
void web_sleep(int milliseconds);
// Hours, minutes, seconds and hundredths of the browser's clock.
void web_time_of_day(int* parts);
void web_beep();
// The game's record the page holds (its kept game, a file opened): its
// size in bytes, then the bytes copied into `text`.
int web_record_size();
void web_record_copy(char* text);
// Lines of the game's record, to keep as they come.
void web_record_keep(const char* lines, int size);
// What is wrong with the page's record and on which line, or (line 0)
// where its game stands.
void web_record_told(int line, const char* text);
// A replay has played `answers` of the record's `total`.
void web_replay_at(int answers, int total);
// The replay stands at its end, until a key.
void web_replay_ended();
// Where the page's slider asks the replay to go, or -1.
int web_replay_seek();
// The record whose story the page shows (a game played, watched or
// replayed): its size, then its bytes copied into `text`.
int web_story_record_size();
void web_story_record_copy(char* text);
// The story of that record as JSON (run/story_json.hpp), for the
// chart.
void web_story_told(const char* json);
// One more thing to say of a record that goes on: a record of before
// whose screens' digests are set aside.
void web_record_noted(const char* text);
// Who plays the page's record, for its list of games: the names, one a
// line, whose turn it is (0 for nobody's), the move (game::move_number)
// and the game's length.
void web_record_about(const char* names, int turn, int move, int max_moves);
}
