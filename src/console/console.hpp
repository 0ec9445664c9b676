#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "console/platform.hpp"
#include "console/screen.hpp"

namespace console {

using Opt = std::optional<int>;

// The 40 x 25 colour text screen with its cursor and colours, the keyboard
// with its type-ahead and trapped F1, and the clock. Single-threaded: the game
// calls it from its one flow of control.
class Console {
 public:
  explicit Console(Platform& platform);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- display mode ---
  // mode 0 text, 1 = 320 x 200, 2 = 640 x 200; omitted arguments keep the
  // values of the previous call.
  void set_mode(Opt mode,
                Opt colour = {},
                Opt active_page = {},
                Opt shown_page = {});
  void set_width(int width);
  void show_key_line(bool on);

  // --- colours and cursor ---
  void set_colour(Opt foreground, Opt background = {}, Opt border = {});
  void clear_screen();
  void locate(Opt row,
              Opt column = {},
              Opt visible = {},
              Opt first_line = {},
              Opt last_line = {});
  // locate with a row and a column only, for the line editor's every key.
  void move_cursor(int row, int column);
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  int char_at(int row, int column) const;

  // --- printing ---
  void put_char(std::uint8_t code);
  // Stores a character in a cell with the current attribute; the cursor
  // stays. The line editor redraws the cells of its line with it.
  void store_char(int row, int column, std::uint8_t code);
  void print_text(std::string_view text);
  // put_char for each character of the text, without print_text's wrap.
  void put_text(std::string_view text);
  void print_number(float value);
  void print_number(std::int16_t value);
  void tab_to(int column);
  void end_line();

  // --- state, read back ---
  const Screen& screen() const { return screen_; }
  int width() const { return screen_.width; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int border() const { return border_; }
  std::uint8_t attribute() const { return attribute_; }
  bool key_line() const { return key_line_; }
  CursorState cursor() const;
  int mode() const { return mode_; }
  // How often rows 1-24 have scrolled so far: the line editor moves the
  // cells of its line up with them.
  int scrolls() const { return scrolls_; }

  // --- keyboard ---
  // The next key, from the type-ahead first; shows the screen before it
  // blocks. F1 never comes out of here: it sets the game-length request.
  Key read_key();
  // Collect keys typed so far into the type-ahead (catching F1).
  void poll_keyboard();
  // Forgets the keys typed ahead, all but a Ctrl-C: a computer player's
  // answer must not start with what a person typed before it.
  void drop_typeahead();
  bool game_length_request() const { return game_length_request_; }
  // Clears the request and says whether one was pending.
  bool take_game_length_request();

  // The line editor shows the cursor only while it waits for a key, with a
  // taller shape in insert mode.
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  void set_insert_shape(bool insert) { insert_shape_ = insert; }

  // --- sound, time, showing ---
  // The bell character and a key the line editor refuses sound alike: the
  // platform has one beep.
  void beep();
  TimeOfDay time_of_day();
  void present();
  // The screen as it stands, as present() would show it.
  Frame frame() const;
  // One slice of a pause: show the screen, sleep, collect typed keys.
  void pause_slice(int milliseconds);
  // Tells the platform that a line input took its answer to the prompt.
  void answer_accepted(std::string_view prompt);
  // What digests the game's state at an accepted answer, for a platform
  // that keeps the game: the game registers it, the prompt's text is given.
  void set_answer_digest(std::function<std::uint32_t(std::string_view)> digest);

  // --- the platform ---
  // Another platform can stand in front of the one the console was made
  // with, such as the keyboard a computer player types on.
  Platform& platform() const { return *platform_; }
  void set_platform(Platform& platform) { platform_ = &platform; }

  // --- step boundaries ---
  // The game registers what a step boundary does (serve the game-length
  // request); the console runs it after every line input.
  void set_boundary_handler(std::function<void()> handler);
  void step_boundary();

 private:
  void write_cell(std::uint8_t code);
  void new_line();
  void scroll_up();
  const std::array<Cell, MAX_COLUMNS>& blank_row();
  void advance();
  void fit(int length);
  void recompute_attribute();
  int last_row() const { return key_line_ ? 24 : 25; }

  Platform* platform_;
  Screen screen_;
  std::array<Cell, MAX_COLUMNS> blank_row_{};  // blanks in one attribute
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  int border_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool cursor_visible_ = false;
  bool insert_shape_ = false;
  int first_line_ = 6;
  int last_line_ = 7;
  bool key_line_ = false;
  int scrolls_ = 0;
  int mode_ = 0;
  int mode_colour_ = 1;
  int active_page_ = 0;
  int shown_page_ = 0;
  // Keys typed ahead, the next at typeahead_next_. A deque would allocate
  // as the console is made; most consoles never hold a key typed ahead.
  std::vector<Key> typeahead_;
  std::size_t typeahead_next_ = 0;
  bool game_length_request_ = false;
  std::function<void()> boundary_handler_;
  std::function<std::uint32_t(std::string_view)> answer_digest_;
  bool in_boundary_ = false;
};

// The normal end of the program: a new row and the screen shown one last
// time.
void end_program(Console& con);

}  // namespace console
