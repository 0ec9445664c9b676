/*
 * Drives the renderer with hand-made ANSI codes into a pipe and checks what comes out, either as
 * raw bytes or as the cells and cursor of an emulated terminal fed with them. A frame's output
 * holds just what differs from the one before, so an emulator has to be fed each piece in order to
 * stay in step. Screen rows and columns count from 1, the emulator's lines and columns from 0.
 */
#include "terminal/frame_renderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/ansi_codes.hpp"
#include "support/emulated_terminal.hpp"
#include "support/terminal_pipes.hpp"

namespace {

using terminal::FrameRenderer;

// A renderer for the hand-made ANSI terminal, writing into a pipe.
class Rendered {
 public:
  Rendered(int lines, int columns)
      : renderer_(fileno(pipes_.output()),
                  test::ansi_codes(),
                  terminal::ColourDepth::FULL,
                  terminal::glyph_table(false, nullptr),
                  lines,
                  columns) {}

  FrameRenderer& renderer() { return renderer_; }
  std::string present(const console::Screen& screen,
                      console::CursorState cursor = {},
                      int border = 0) {
    renderer_.present({screen, cursor, border});
    return pipes_.take_output();
  }
  // What the renderer sent outside present(), as when a test calls resize(), repaint() or
  // give_back() on it directly. Taking the output empties it, so each check sees only the latest
  // step.
  std::string sent() { return pipes_.take_output(); }

 private:
  // Declared before renderer_, whose initializer already needs the pipe's output descriptor.
  test::TerminalPipes pipes_;
  FrameRenderer renderer_;
};

// The text fills columns 1 to 24 of row 1, which puts the cursor of AT_THE_PROMPT at column 25,
// just after it.
console::Screen prompt_screen() {
  console::Screen screen;
  const std::string text = "HOW MANY PLAYERS (2-4)? ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    screen.at(1, static_cast<int>(i) + 1) = {static_cast<std::uint8_t>(text[i]),
                                             0x1E};
  }
  return screen;
}

constexpr console::CursorState AT_THE_PROMPT = {1, 25, true, 6, 7};

// The margins are (27 - 25) / 2 = 1 line and (44 - 40) / 2 = 2 columns, so cell (row, column)
// shows at line row, column + 1, counted from 0.
TEST(FrameRenderer, CentresTheScreenInALargerTerminal) {
  Rendered term(27, 44);
  test::EmulatedTerminal shown(27, 44);
  console::Screen screen = prompt_screen();
  const std::string first = term.present(screen);
  EXPECT_TRUE(first.starts_with("\x1b[?25l")) << "the cursor hides first";
  shown.feed(first);
  // The screen from line 1, column 2; the border around it in black.
  EXPECT_EQ(shown.at(1, 2).glyph, U'H');
  EXPECT_EQ(shown.at(1, 2).foreground, 227);
  EXPECT_EQ(shown.at(1, 2).background, 19);
  for (const auto& [line, column] : {std::pair{0, 0}, {1, 1}, {26, 43}}) {
    EXPECT_EQ(shown.at(line, column).background, 16) << line << "," << column;
  }
  EXPECT_FALSE(shown.cursor_visible());
  // The bottom-right cell of the screen is line 25, column 41.
  screen.at(25, 40).code = 'Y';
  shown.feed(term.present(screen, AT_THE_PROMPT));
  EXPECT_EQ(shown.at(25, 41).glyph, U'Y');
  // Diagonally past the corner cell: writing the last cell must not spill into the border.
  EXPECT_EQ(shown.at(26, 42).glyph, U' ');
  EXPECT_TRUE(shown.cursor_visible());
  EXPECT_EQ(shown.cursor_line(), 1);
  EXPECT_EQ(shown.cursor_column(), 26);
}

TEST(FrameRenderer, ATooSmallTerminalShowsTheRequestUntilEnlarged) {
  Rendered term(20, 40);
  const console::Screen screen = prompt_screen();
  const std::string request = term.present(screen, AT_THE_PROMPT);
  EXPECT_FALSE(term.renderer().fits());
  EXPECT_NE(request.find("Please make the terminal at least\r\n40 x 24."),
            std::string::npos);
  EXPECT_EQ(request.find("PLAYERS"), std::string::npos);
  EXPECT_EQ(request.find("\x1b[?25h"), std::string::npos) << "cursor shown";
  EXPECT_EQ(term.present(screen, AT_THE_PROMPT), "") << "request sent again";
  // Row 25 in use needs the 25th line, and the request says so.
  console::Screen tall = screen;
  tall.at(25, 1) = {'Y', 0x1E};
  EXPECT_NE(term.present(tall, AT_THE_PROMPT).find("40 x 25."),
            std::string::npos);
  // Brings back the 24-line request and drops its output, so that the resize below starts from it.
  term.present(screen, AT_THE_PROMPT);

  // Narrower still: the request is wrapped anew.
  term.renderer().resize(20, 12);
  // "the terminal" fills the 12 columns exactly, so "at" has to go to the next line.
  const std::string narrow = term.sent();
  EXPECT_NE(narrow.find("the terminal"), std::string::npos) << narrow;
  EXPECT_EQ(narrow.find("terminal at"), std::string::npos) << narrow;

  // No new frame is presented: the renderer draws the last one it was given as soon as it fits.
  term.renderer().resize(25, 40);
  EXPECT_TRUE(term.renderer().fits());
  const std::string game = term.sent();
  EXPECT_NE(game.find("HOW MANY PLAYERS (2-4)? "), std::string::npos);
  EXPECT_TRUE(game.ends_with("\x1b[1;25H\x1b[?25h\x1b[3 q")) << game;
}

// With 80 columns the left margin is (80 - 40) / 2 = 20, so column 40 shows at 59 and the cursor's
// column 25 at 44.
TEST(FrameRenderer, ALineShortShowsRowsOneTo24WhileTheLastIsBlank) {
  Rendered term(24, 80);
  test::EmulatedTerminal shown(24, 80);
  console::Screen screen = prompt_screen();
  screen.at(24, 40) = {'Z', 0x1E};
  // Rows 1 to 24, centred across; the cursor at the prompt.
  const auto expect_the_game = [&] {
    EXPECT_TRUE(term.renderer().fits());
    EXPECT_EQ(shown.at(0, 19).glyph, U' ');
    EXPECT_EQ(shown.at(0, 20).glyph, U'H');
    EXPECT_EQ(shown.at(23, 59).glyph, U'Z');
    EXPECT_TRUE(shown.cursor_visible());
    EXPECT_EQ(shown.cursor_line(), 0);
    EXPECT_EQ(shown.cursor_column(), 44);
  };
  shown.feed(term.present(screen, AT_THE_PROMPT));
  expect_the_game();

  // Something on row 25 asks for the missing line until it goes again.
  screen.at(25, 1) = {'Y', 0x1E};
  const std::string request = term.present(screen, AT_THE_PROMPT);
  EXPECT_FALSE(term.renderer().fits());
  EXPECT_NE(request.find("40 x 25"), std::string::npos) << request;
  // The emulator takes the request too, so the check after it proves that the game is redrawn over
  // it.
  shown.feed(request);
  EXPECT_FALSE(shown.cursor_visible());
  screen.at(25, 1) = {' ', 0x07};
  shown.feed(term.present(screen, AT_THE_PROMPT));
  expect_the_game();

  // A taller terminal shows row 25 again.
  screen.at(25, 3) = {'V', 0x07};
  EXPECT_NE(term.present(screen, AT_THE_PROMPT).find("40 x 25"),
            std::string::npos);
  term.renderer().resize(25, 80);
  // A fresh emulator knows nothing of earlier frames, so the output of the resize alone must draw
  // the whole screen.
  test::EmulatedTerminal tall(25, 80);
  tall.feed(term.sent());
  EXPECT_EQ(tall.at(24, 22).glyph, U'V');
  EXPECT_EQ(tall.at(23, 59).glyph, U'Z');
}

TEST(FrameRenderer, RepaintSendsEverythingAsAtTheFirstFrame) {
  struct Case {
    const char* what;
    int lines;
    int columns;
  };
  const Case cases[] = {
      {"exact size", 25, 40}, {"centred", 30, 50}, {"too small", 23, 40}};
  for (const Case& c : cases) {
    Rendered term(c.lines, c.columns);
    const std::string first = term.present(prompt_screen(), AT_THE_PROMPT, 1);
    // An empty answer shows that the renderer holds the frame as already sent; the repaint below
    // must send it regardless.
    ASSERT_EQ(term.present(prompt_screen(), AT_THE_PROMPT, 1), "") << c.what;
    term.renderer().repaint();
    EXPECT_EQ(term.sent(), first) << c.what;
  }
}

TEST(FrameRenderer, GiveBackLeavesTheTerminalAsItWas) {
  Rendered term(25, 40);
  term.present(prompt_screen(), {1, 25, true, 4, 7});
  term.renderer().give_back();
  // The attributes are reset before the bottom line is erased, since an erase may fill with the
  // current background colour.
  EXPECT_EQ(term.sent(),
            "\x1b[m\x1b[39;49m"  // the terminal's own attributes
            "\x1b[?25h\x1b[2 q"  // its cursor, in its own shape
            "\x1b[25d\r\x1b[K"   // a blank bottom line for the shell
            "\x1b[1d");
  // Once the terminal is given back, neither a new frame nor a repaint may write to it.
  EXPECT_EQ(term.present(prompt_screen(), AT_THE_PROMPT), "");
  term.renderer().repaint();
  EXPECT_EQ(term.sent(), "");
}

}  // namespace
