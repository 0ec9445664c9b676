#include "console/console.hpp"

#include <gtest/gtest.h>

#include "console/fatal.hpp"
#include "support/harness.hpp"

namespace {

TEST(PrintText, EachItemKeepsItsColours) {
  test::Harness h;
  h.console.set_colour(12, 0);
  h.console.print_text("RED");
  h.console.set_colour(10, 1);
  h.console.print_text(" GREEN");
  h.console.end_line();
  h.expect({.text = {"RED GREEN                               |",
                     "                                        |*24"},
            .attr = {"RRRbbbbbb...............................|",
                     "........................................|*24"},
            .legend = {{'.', 0x07}, {'R', 0x0C}, {'b', 0x1A}},
            .cursor = {{2, 1}}});
}

}  // namespace
