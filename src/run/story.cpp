/*
 * Builds the story of each game from the prompts the game passes through. Each move prompt records
 * the worths and the mover, each purchase prompt works out what the move did, and the end of the
 * game adds the last worths. Closing a story then compares neighbouring worths to find the changes
 * of lead and merges them into the list of turning points. A story can also be made from a record,
 * by replaying it with the teller listening.
 */
#include "run/story.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "rules/moves/placement.hpp"
#include "run/kept_play.hpp"
#include "run/program.hpp"
#include "state/game.hpp"
#include "state/worth.hpp"

namespace run {

// Slot 0 and the slots beyond the player count stay zero, so readers must keep to players 1 up to
// the count.
Worths net_worths(const game::GameState& state) {
  Worths worths{};
  for (int p = 1; p <= state.player_count; ++p) {
    // Summed as the tables sum it, so that the story gives their figures.
    worths[p] = state.players[p].cash + game::stock_value(state, p);
  }
  return worths;
}

std::vector<int> leaders(const Worths& worths, int player_count) {
  std::vector<int> ahead;
  for (int p = 1; p <= player_count; ++p) {
    // A strictly higher worth starts the list afresh and an equal one joins it: 6000, 6000, 6500
    // goes from {1} to {1, 2} to {3}. The empty test comes first because front() needs an element.
    if (ahead.empty() || worths[p] > worths[ahead.front()]) {
      ahead.assign(1, p);
    } else if (worths[p] == worths[ahead.front()]) {
      ahead.push_back(p);
    }
  }
  return ahead;
}

// The first prompt after a closed story opens a new one, copying the names at that moment. The
// reference points into the vector, so it must not be kept once another story is added.
GameStory& StoryTeller::current(const game::GameState& state) {
  if (!open_) {
    open_ = true;
    GameStory& story = stories_.emplace_back();
    story.player_count = state.player_count;
    for (int p = 1; p <= state.player_count; ++p) {
      story.names[p] = state.players[p].name;
    }
  }
  return stories_.back();
}

void StoryTeller::move_asked(const game::GameState& state) {
  GameStory& story = current(state);
  story.worth.push_back(net_worths(state));
  story.movers.push_back(state.current_player);
  // A full copy, because by the purchase prompt the move has already changed the live state.
  before_ = state;
}

void StoryTeller::purchases_asked(const game::GameState& state) {
  GameStory& story = current(state);
  // The move placed again on the state it was asked in, by the rules
  // alone, says what it did.
  game::GameState placed = before_;
  const game::MoveOutcome outcome =
      moves::apply_move(placed, {state.move_row, state.move_column});
  TurningPoint point;
  // The move prompt has already added this mover, so the present move is the last index, one below
  // the count.
  point.move = story.moves() - 1;
  point.player = state.current_player;
  for (int m = 0; m < outcome.merger_count; ++m) {
    const game::Merger& merger = outcome.mergers[m];
    // Set again on every pass, since a split in the previous merger leaves the kind at SPLIT.
    point.kind = TurningPoint::Kind::MERGED;
    point.company = merger.absorbed;
    point.into = merger.survivor;
    story.turning_points.push_back(point);
    if (merger.split) {
      point.kind = TurningPoint::Kind::SPLIT;
      point.company = merger.survivor;
      point.into = 0;
      story.turning_points.push_back(point);
    }
  }
  // The same point is reused below, so the company left by a merger must be cleared first.
  point.into = 0;
  point.company = outcome.company;
  if (outcome.kind == game::MoveKind::FOUNDED) {
    point.kind = TurningPoint::Kind::FOUNDED;
    story.turning_points.push_back(point);
  }
  if (outcome.split) {
    point.kind = TurningPoint::Kind::SPLIT;
    story.turning_points.push_back(point);
  }
}

namespace {

// The lead's changes, the largest swings first: how far the new leader
// gained on the one it passed in that move.
std::vector<TurningPoint> lead_swings(const GameStory& story) {
  struct Swing {
    float size;
    TurningPoint point;
  };
  std::vector<Swing> swings;
  for (int k = 0; k + 1 < static_cast<int>(story.worth.size()); ++k) {
    const Worths& before = story.worth[static_cast<std::size_t>(k)];
    const Worths& after = story.worth[static_cast<std::size_t>(k) + 1];
    const std::vector<int> was = leaders(before, story.player_count);
    const std::vector<int> is = leaders(after, story.player_count);
    // Out of a tie nobody is passed.
    if (was.size() != 1 || is.size() != 1 || was == is) {
      // A lead that passes through a tie is not counted in either move: {1}, then {1, 2}, then {2}
      // gives no swing.
      continue;
    }
    TurningPoint point;
    point.kind = TurningPoint::Kind::LEAD;
    point.move = k;
    point.player = story.movers[static_cast<std::size_t>(k)];
    point.leader = is.front();
    point.behind = was.front();
    // If player 1 leads 7000 to 6500 and then trails 6800 to 9000, the swing is 2200 - (-500) =
    // 2700.
    const float size = (after[point.leader] - after[point.behind]) -
                       (before[point.leader] - before[point.behind]);
    swings.push_back({size, point});
  }
  // Being stable, it keeps equal swings in move order, so the earlier one is told when the limit
  // cuts between them.
  std::stable_sort(
      swings.begin(), swings.end(),
      [](const Swing& a, const Swing& b) { return a.size > b.size; });
  std::vector<TurningPoint> told;
  for (std::size_t i = 0;
       i < swings.size() && i < static_cast<std::size_t>(LEAD_SWINGS_TOLD);
       ++i) {
    told.push_back(swings[i].point);
  }
  return told;
}

}  // namespace

void StoryTeller::game_ended(const game::GameState& state) {
  GameStory& story = current(state);
  // Must come before closing: the last move's change of lead is found from this entry.
  story.worth.push_back(net_worths(state));
  story.finished = true;
  close();
}

void StoryTeller::close() {
  // Makes a second call harmless; otherwise the swings would be added twice. Replaying a finished
  // game does call it twice, once at the game's end and once from the code that ran the replay.
  if (!open_) {
    return;
  }
  open_ = false;
  GameStory& story = stories_.back();
  const std::vector<TurningPoint> swings = lead_swings(story);
  story.turning_points.insert(story.turning_points.end(), swings.begin(),
                              swings.end());
  // Points of one move keep the order they were added in, so a change of lead follows the merger
  // or founding of the same move.
  std::stable_sort(story.turning_points.begin(), story.turning_points.end(),
                   [](const TurningPoint& a, const TurningPoint& b) {
                     return a.move < b.move;
                   });
}

std::vector<GameStory> story_of(const record::Record& record) {
  StoryTeller teller;
  Options options = options_of(record.header);
  options.turns = &teller;
  // Its end, or the game's, is the end of the story.
  replay_alone(record, options, false);
  teller.close();
  return teller.stories();
}

}  // namespace run
