#include "web/key_names.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using console::Key;

// Every extended key the console knows must come from some browser key, or
// the page could never deliver it.
TEST(KeyNames, EveryExtendedKeyHasAUniqueName) {
  std::set<Key> named;
  std::set<std::string_view> names;
  for (const web::KeyName& entry : web::key_names()) {
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    named.insert(entry.key);
  }
  for (auto key = static_cast<int>(Key::F1); key < static_cast<int>(Key::OTHER);
       ++key) {
    EXPECT_TRUE(named.contains(static_cast<Key>(key))) << "key " << key;
  }
  // The PC's codes for the character keys, not the terminal's (Backspace
  // is 8, never 127).
  const std::map<std::string_view, int> kCharacterKeys = {{"Enter", 13},
                                                          {"Backspace", 8},
                                                          {"Tab", 9},
                                                          {"Escape", 27},
                                                          {"Ctrl+c", 3}};
  std::size_t found_keys = 0;
  for (const web::KeyName& entry : web::key_names()) {
    if (const auto found = kCharacterKeys.find(entry.name);
        found != kCharacterKeys.end()) {
      EXPECT_EQ(static_cast<int>(entry.key), found->second) << entry.name;
      ++found_keys;
    }
  }
  EXPECT_EQ(found_keys, kCharacterKeys.size());
}

// The page reads "name code" lines; every entry must survive the trip.
TEST(KeyNames, TextHoldsEachNameWithItsCode) {
  std::map<std::string, int> parsed;
  std::istringstream text(web::key_names_text());
  std::string line;
  while (std::getline(text, line)) {
    const auto space = line.rfind(' ');
    ASSERT_NE(space, std::string::npos) << line;
    parsed[line.substr(0, space)] = std::stoi(line.substr(space + 1));
  }
  ASSERT_EQ(parsed.size(), web::key_names().size());
  for (const web::KeyName& entry : web::key_names()) {
    EXPECT_EQ(parsed[std::string(entry.name)], static_cast<int>(entry.key))
        << entry.name;
  }
}

}  // namespace
