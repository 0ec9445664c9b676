// The yardstick for the game's start-up: a bare ncurses program that
// initialises the terminal, draws the game's first question and waits for
// a key, as any curses game would at the least.

#include <curses.h>

#include <clocale>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  mvaddstr(0, 0, "HOW MANY PLAYERS (2-4)? ");
  refresh();
  getch();
  endwin();
  return 0;
}
