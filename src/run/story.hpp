#pragma once

#include <array>
#include <string>
#include <vector>

#include "record/record.hpp"
#include "run/turns.hpp"
#include "state/state.hpp"

namespace run {

// Every player's net worth at one point of a game; slot 0 is unused.
using Worths = std::array<float, game::MAX_PLAYERS + 1>;

// A player's net worth as the game's tables give it.
Worths net_worths(const game::GameState& state);

// The players in the lead (the winners, at the end): more than one on a
// tie, every player while all stand level.
std::vector<int> leaders(const Worths& worths, int player_count);

// One move that changed the game.
struct TurningPoint {
  enum class Kind { FOUNDED, MERGED, SPLIT, LEAD };
  Kind kind = Kind::FOUNDED;
  int move = 0;    // as the map showed it during the move
  int player = 0;  // whose move it was
  // FOUNDED and SPLIT: the company; MERGED: the company taken over.
  int company = 0;
  int into = 0;  // MERGED: the company that took it over
  // LEAD: the player who took the lead and the one who lost it.
  int leader = 0;
  int behind = 0;
  friend bool operator==(const TurningPoint&, const TurningPoint&) = default;
};

// The story of one game of a run.
struct GameStory {
  int player_count = 0;
  std::array<std::string, game::MAX_PLAYERS + 1> names;
  // worth[k] as the map showed move k, before it was made; the last entry
  // is the game's end. Move k took worth[k] to worth[k + 1].
  std::vector<Worths> worth;
  std::vector<int> movers;                   // movers[k] made move k
  std::vector<TurningPoint> turning_points;  // in the order of the moves
  bool finished = false;  // false: the record stops during the game
  int moves() const { return static_cast<int>(movers.size()); }
};

// How many of the lead's changes a story names: the largest swings.
constexpr int LEAD_SWINGS_TOLD = 3;

// Follows a game through the prompts it asks at and writes its story: the
// worths at every move, and the foundings, mergers and splits each
// placement made. The lead's swings are chosen when the game ends.
class StoryTeller : public Turns {
 public:
  void answer_of(int /*player*/) override {}
  void dialogue(bool /*open*/) override {}
  void move_asked(const game::GameState& state) override;
  void purchases_asked(const game::GameState& state) override;
  void game_ended(const game::GameState& state) override;

  // Every game begun, the last one maybe unfinished; see close().
  const std::vector<GameStory>& stories() const { return stories_; }
  // Ends the story of a game the record stops in.
  void close();

 private:
  GameStory& current(const game::GameState& state);
  bool open_ = false;
  game::GameState before_;  // as the present move was asked
  std::vector<GameStory> stories_;
};

// The stories of a record's games, replayed headless; throws
// record::RecordError when its game goes another way.
std::vector<GameStory> story_of(const record::Record& record);

}  // namespace run
