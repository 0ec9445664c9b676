#!/bin/bash
# The arena's figures are sound: the wins of a pairing add up to its games,
# the same seeds give the same figures however many threads play them, the
# normal level beats the random player, any 64-bit seed is taken and a
# wrong argument is refused.
#
# Usage: arena_test.sh ARENA
set -uo pipefail
arena=$1
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

one=$("$arena" --games 8 --players 3 --jobs 1 computer random lead) ||
  fail "the arena failed with one thread"
four=$("$arena" --games 8 --players 3 --jobs 4 computer random lead) ||
  fail "the arena failed with four threads"
echo "$four"
[[ $one == "$four" ]] || fail "one thread and four gave different figures"

# Each pairing: a heading, FIRST's line, OTHER's line.
awk '
  /against/ { games = $(NF - 1); n = 0; next }
  { wins[++n] = $2 }
  # Shared wins are printed to a tenth.
  n == 2 && (wins[1] + wins[2] - games > 0.15 || games - wins[1] - wins[2] > 0.15) {
    printf "FAIL: %s and %s won %s of %s games\n", prev, $1, wins[1] + wins[2], games
    bad = 1
  }
  { prev = $1 }
  END { exit bad }' <<<"$four" || status=1
computer_wins=$(awk '/against 2 random/ { getline; print $2 }' <<<"$four")
awk -v w="$computer_wins" 'BEGIN { exit !(w > 4) }' ||
  fail "the normal level won only $computer_wins of 8 games against random players"

# The Monte Carlo player plays whole games too, and its figures add up.
mc=$("$arena" --games 2 --mc-budget 50 --budget 100 --times hard mc) ||
  fail "the arena failed with the Monte Carlo player"
echo "$mc"
awk '/ wins / { w += $2 } END { exit w != 2 }' <<<"$mc" ||
  fail "hard and mc did not share 2 wins"
grep -q "ms a decision" <<<"$mc" || fail "--times showed no times"

# Any 64-bit seed, the last games going on past 2^64 - 1.
for seed in 77001 -5 18446744073709551615; do
  "$arena" --games 2 --seed $seed computer random >/dev/null ||
    fail "the arena refused --seed $seed"
done

for wrong in "--games 0 computer random" "--games x computer random" \
  "--players 5 computer random" "--seed 18446744073709551616 computer random" \
  "--seed -9223372036854775809 computer random" "--seed 7x computer random" \
  "--seed -- computer random" "--budget 0 hard random" \
  "--mc-budget x mc random" \
  "--jobs 0 computer random" \
  "computer" "computer nobody" "--games"; do
  # shellcheck disable=SC2086  # the words are the arguments
  "$arena" $wrong >/dev/null 2>&1
  code=$?
  ((code == 2)) || fail "'novaroute-arena $wrong' exited with $code, not 2"
done
exit $status
