#pragma once

// A terminal emulator in memory (libvterm): what a real terminal would show
// after the bytes the front end sent. Header-only, for the tests and the
// fuzz target.

#include <vterm.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace test {

class EmulatedTerminal {
 public:
  // What one cell shows. Colours are palette indices, -1 for the
  // terminal's own.
  struct Shown {
    char32_t glyph = U' ';
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };

  EmulatedTerminal(int lines, int columns) : vterm_(vterm_new(lines, columns)) {
    if (vterm_ == nullptr) {
      throw std::runtime_error("vterm_new");
    }
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<EmulatedTerminal*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        self->cursor_visible_ = value->boolean != 0;
      } else if (prop == VTERM_PROP_CURSORSHAPE) {
        self->cursor_shape_ = value->number;
      } else if (prop == VTERM_PROP_CURSORBLINK) {
        self->cursor_blink_ = value->boolean != 0;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    // Reset announces the cursor's defaults; the tests start from there.
    cursor_visible_ = true;
  }
  ~EmulatedTerminal() { vterm_free(vterm_); }
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  void feed(const std::string& bytes) {
    vterm_input_write(vterm_, bytes.data(), bytes.size());
  }

  Shown at(int line, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{line, column}, &cell);
    Shown shown;
    shown.glyph = cell.chars[0] == 0 ? U' ' : cell.chars[0];
    shown.foreground = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    shown.background = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    shown.bold = cell.attrs.bold != 0;
    shown.blink = cell.attrs.blink != 0;
    shown.reverse = cell.attrs.reverse != 0;
    return shown;
  }
  // A second glyph in the cell (a combining character) or a wide one.
  bool plain_cell(int line, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{line, column}, &cell);
    return cell.width == 1 && (cell.chars[0] == 0 || cell.chars[1] == 0);
  }

  int cursor_line() const { return cursor().row; }
  int cursor_column() const { return cursor().col; }
  bool cursor_visible() const { return cursor_visible_; }
  // VTERM_PROP_CURSORSHAPE_*; 0 until the program sets one.
  int cursor_shape() const { return cursor_shape_; }
  bool cursor_blink() const { return cursor_blink_; }

 private:
  static int colour(const VTermColor& colour, bool is_default) {
    if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) {
      return -1;
    }
    return colour.indexed.idx;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos;
  }

  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  int cursor_shape_ = 0;
  bool cursor_blink_ = false;
};

}  // namespace test
