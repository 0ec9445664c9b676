#include "console/line_editor.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "console/console.hpp"
#include "console/fatal.hpp"

namespace console {
namespace {

constexpr std::size_t MAX_LINE = 255;

// Key codes the editor acts on; extended keys are translated to these.
constexpr std::uint8_t CTRL_C = 3;
constexpr std::uint8_t CTRL_END = 5;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t TAB = 9;
constexpr std::uint8_t ENTER = 13;
constexpr std::uint8_t END = 14;
constexpr std::uint8_t INSERT = 18;
constexpr std::uint8_t ESCAPE = 27;
constexpr std::uint8_t RIGHT = 28;
constexpr std::uint8_t LEFT = 29;
constexpr std::uint8_t DELETE = 127;

// The code an extended key stands for, or nothing when it is refused.
std::optional<std::uint8_t> code_of(Key key) {
  if (is_char(key)) {
    return char_code(key);
  }
  switch (key) {
    case Key::INSERT:
      return INSERT;
    case Key::DELETE:
      return DELETE;
    case Key::LEFT:
      return LEFT;
    case Key::RIGHT:
      return RIGHT;
    case Key::END:
      return END;
    case Key::CTRL_END:
      return CTRL_END;
    default:
      return std::nullopt;
  }
}

// The codes refused with a beep: Home, Ctrl-Home, cursor up and down,
// Ctrl-Left, Ctrl-Right, line feed; code 0 cannot be part of a line.
constexpr bool is_refused(std::uint8_t code) {
  switch (code) {
    case 0:
    case 2:
    case 6:
    case 10:
    case 11:
    case 12:
    case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

// The codes that act below rather than being stored: the editing keys,
// Enter, Ctrl-C, and those refused outright.
constexpr bool acts_on(std::uint8_t code) {
  switch (code) {
    case ENTER:
    case TAB:
    case BACKSPACE:
    case DELETE:
    case LEFT:
    case RIGHT:
    case END:
    case CTRL_END:
    case ESCAPE:
    case INSERT:
    case CTRL_C:
      return true;
    default:
      return is_refused(code);
  }
}

struct Position {
  std::uint8_t row;
  std::uint8_t column;
};

// The line being typed and the screen cells it occupies. cells_[i] is the
// cell of character i; the last entry is the cell just after the line, where
// the cursor rests at its end. Keeping every cell rather than computing them
// from the start survives scrolling and lines that begin on row 25, which
// does not scroll with the rows above it. The cells live in the editor
// itself: a line of 255 needs 256, and growing a list on the heap cost more
// than the whole edit.
class LineEditor {
 public:
  explicit LineEditor(Console& con) : con_(con) { push_cell(); }

  std::string run() {
    for (;;) {
      con_.set_insert_shape(insert_);
      con_.set_cursor_visible(true);
      const Key key = con_.read_key();
      con_.set_cursor_visible(false);
      if (act(key)) {
        break;
      }
    }
    con_.set_insert_shape(false);
    return line_;
  }

 private:
  // True when the key accepts the line.
  bool act(Key key) {
    if (is_typed_glyph(key)) {
      // A picture typed as a character is stored like any other; only the
      // real key of its code may edit, accept or break.
      const std::uint8_t code = typed_glyph_code(key);
      if (acts_on(code)) {
        con_.beep();
      } else {
        type_char(code);
      }
      return false;
    }
    const auto code = code_of(key);
    if (!code) {
      con_.beep();
      return false;
    }
    switch (*code) {
      case ENTER:
        insert_ = false;
        // The end_line that follows goes below the whole typed text.
        move_to(line_.size());
        return true;
      case TAB:
        tab();
        break;
      case BACKSPACE:
        if (edit_ > 0) {
          --edit_;
          delete_char();
        }
        break;
      case DELETE:
        delete_char();
        break;
      case LEFT:
        insert_ = false;
        if (edit_ > 0) {
          move_to(edit_ - 1);
        }
        break;
      case RIGHT:
        insert_ = false;
        if (edit_ < line_.size()) {
          move_to(edit_ + 1);
        }
        break;
      case END:
        insert_ = false;
        move_to(line_.size());
        break;
      case CTRL_END:
        insert_ = false;
        cut_from(edit_);
        break;
      case ESCAPE:
        insert_ = false;
        cut_from(0);
        break;
      case INSERT:
        insert_ = !insert_;
        break;
      case CTRL_C:
        insert_ = false;
        con_.set_insert_shape(false);
        con_.end_line();
        con_.print_text("*Break*");
        throw FatalError(FatalError::Kind::BREAK, "*Break*", "");
      default:
        if (is_refused(*code)) {
          con_.beep();
        } else {
          type_char(*code);
        }
        break;
    }
    return false;
  }

  void type_char(std::uint8_t code) {
    const bool grows = edit_ == line_.size() || insert_;
    if (grows && line_.size() >= MAX_LINE) {
      con_.beep();
      return;
    }
    if (edit_ == line_.size()) {
      line_.push_back(static_cast<char>(code));
      append_cell(code);
    } else if (!insert_) {
      line_[edit_] = static_cast<char>(code);
      draw(edit_);
    } else {
      // The rest of the line moves one place right; its last character
      // takes a new cell at the end, which may wrap and scroll.
      line_.insert(edit_, 1, static_cast<char>(code));
      for (std::size_t i = edit_; i + 1 < line_.size(); ++i) {
        draw(i);
      }
      append_cell(static_cast<std::uint8_t>(line_.back()));
    }
    move_to(edit_ + 1);
  }

  void tab() {
    const int column = cells_[edit_].column;
    const std::size_t blanks = 8 - static_cast<std::size_t>((column - 1) % 8);
    const std::size_t length = insert_ ? line_.size() + blanks
                                       : std::max(line_.size(), edit_ + blanks);
    // Stricter than typing: typed characters may fill the line to 255, but
    // a Tab that would bring it to 255 is refused whole, not cut short.
    if (length > line_.size() && length >= MAX_LINE) {
      con_.beep();
      return;
    }
    for (std::size_t k = 0; k < blanks; ++k) {
      type_char(' ');
    }
  }

  void delete_char() {
    if (edit_ >= line_.size()) {
      return;
    }
    line_.erase(edit_, 1);
    for (std::size_t i = edit_; i < line_.size(); ++i) {
      draw(i);
    }
    blank(line_.size());
    --cell_count_;
    move_to(edit_);
  }

  // Blanks the line on the screen from `index` to its end and cuts it there.
  void cut_from(std::size_t index) {
    for (std::size_t i = index; i < line_.size(); ++i) {
      blank(i);
    }
    line_.resize(index);
    cell_count_ = index + 1;
    move_to(index);
  }

  void move_to(std::size_t index) {
    edit_ = index;
    place_cursor(cells_[index]);
  }

  // Typing at the end leaves the cursor where it goes next: no move then.
  void place_cursor(Position at) {
    if (con_.cursor_row() != at.row || con_.cursor_column() != at.column) {
      con_.move_cursor(at.row, at.column);
    }
  }

  void draw(std::size_t index) {
    con_.store_char(cells_[index].row, cells_[index].column,
                    static_cast<std::uint8_t>(line_[index]));
  }

  void blank(std::size_t index) {
    con_.store_char(cells_[index].row, cells_[index].column, ' ');
  }

  // Echoes a character into the cell after the line and gives the line the
  // cell after that.
  void append_cell(std::uint8_t code) {
    const Position at = cells_[cell_count_ - 1];
    place_cursor(at);
    const int scrolls = con_.scrolls();
    if (code == 7) {
      // put_char would only beep: show the stored character as it is.
      con_.store_char(at.row, at.column, code);
      con_.put_char(RIGHT);
    } else {
      con_.put_char(code);
    }
    for (int k = scrolls; k < con_.scrolls(); ++k) {
      scrolled();
    }
    push_cell();
  }

  // The cell where the cursor stands becomes the one after the line.
  void push_cell() {
    cells_[cell_count_++] = {static_cast<std::uint8_t>(con_.cursor_row()),
                             static_cast<std::uint8_t>(con_.cursor_column())};
  }

  // Rows 2-24 moved up one; row 25 stays where it is.
  void scrolled() {
    for (std::size_t i = 0; i < cell_count_; ++i) {
      Position& cell = cells_[i];
      if (cell.row >= 2 && cell.row <= 24) {
        --cell.row;
      }
    }
  }

  Console& con_;
  std::string line_;
  std::array<Position, MAX_LINE + 1> cells_{};
  std::size_t cell_count_ = 0;
  std::size_t edit_ = 0;
  bool insert_ = false;
};

}  // namespace

std::string read_line(Console& con) {
  return LineEditor(con).run();
}

}  // namespace console
