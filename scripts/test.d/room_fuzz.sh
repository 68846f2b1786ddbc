#!/usr/bin/env bash
# Fuzzes the rooms' datagram handling (a two-against-two ladder room and the --human-drone room), past the
# cookie check and into the registry hand-off, and the deathmatch and hunt rooms' (the hunt room's own
# admission, seat events and ticks included): builds tools/fuzz_room with clang (address and undefined
# behaviour sanitizers) in <build>/fuzz_room and runs it for VANTOR_FUZZ_SECONDS (30) seconds on seeds of
# real messages. Any crash, sanitizer report, broken room invariant or input that is slow on its own fails
# (scripts/fuzz_target.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-test}
[[ "$build" == /* ]] || build="$root/$build"
out="$build/fuzz_room"
seconds=${VANTOR_FUZZ_SECONDS:-30}

cmake -S "$root/tools/fuzz_room" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOR_ASSETS="$build/generated/assets" > /dev/null
cmake --build "$out" -j 8 > "$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }

source "$root/scripts/fuzz_target.sh"
seeds="$out/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$out/corpus"
token0=00000000000000000000000000000000
token1=11111111111111111111111111111111
i=0
for message in \
  '{"kind":"Hello","protocol":7,"supports_maps":true,"supports_human_drone":true,"name":"Ace","qv":1,"client":"0.7.12","cookie":"0123456789abcdef0123456789abcdef","seat":4,"party":"ABCD"}' \
  '{"kind":"Hello","protocol":7,"spectator_key":null,"cookie":""}' \
  "{\"kind\":\"Input\",\"token\":\"$token0\",\"packet\":{\"seq\":1,\"movement\":[0.5,1],\"look\":[7,0.2],\"buttons\":3,\"fire\":1,\"zoom\":0,\"reload\":0,\"jump\":0,\"swap\":0,\"view_tick\":0,\"stance\":\"objective\",\"echo\":0}}" \
  "{\"kind\":\"PilotInput\",\"token\":\"$token1\",\"packet\":{\"seq\":2,\"mv\":[3,4,1],\"look\":[0,1.5],\"rk\":1,\"nt\":1,\"em\":0,\"mk\":1,\"view_tick\":0}}" \
  "{\"kind\":\"sc\",\"token\":\"$token0\",\"action\":\"k\"}" \
  "{\"kind\":\"Chat\",\"token\":\"$token0\",\"text\":\"  hi   there \"}" \
  "{\"kind\":\"MapPick\",\"token\":\"$token0\",\"map\":\"valley\"}" \
  "{\"kind\":\"Ready\",\"token\":\"$token1\"}" \
  "{\"kind\":\"Goodbye\",\"token\":\"$token1\"}"; do
  printf '\x00%s' "$message" > "$seeds/seed$i"
  printf '\x03%s' "$message" > "$seeds/four_seat_seed$i"  # the same sender, the --human-drone room
  i=$((i + 1))
done
printf '\x02{"kind":"Status","nonce":7,"pad":"%0230d"}' 0 | tr 0 ' ' > "$seeds/status"
# Past the cookie check: the harness writes the sender's cookie (and spectator key) in at the marks, and
# answers the registry checks itself with the verdict the first byte picks (byte / 6; byte / 3 mod 2 is the room).
proof=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
hello='"kind":"Hello","protocol":7,"supports_maps":true,"supports_human_drone":true,"qv":1,"client":"0.7.12","cookie":"$cookie$"'
printf '\x02{%s,"name":"Ace","proof":"%s","claim":"%s","ticket":"t1","seat":0}' "$hello" "$proof" "$proof" > "$seeds/named"
printf '\x05{%s,"name":"Ace","proof":"%s","rejoin":true,"seat":5,"party":"ABCD"}' "$hello" "$proof" > "$seeds/pilot"
printf '\x00{%s,"name":"Bea","proof":"%s","session":"%s","ticket":"t2"}' "$hello" "$proof" "$token0" > "$seeds/rename"
printf '\x0b{%s,"spectator_key":"$spectator$"}' "$hello" > "$seeds/spectator"
printf '\x0e{%s,"name":"Cid","proof":"%s","ticket":"t3","seat":1}' "$hello" "$proof" > "$seeds/refused"

# The deathmatch and hunt rooms' pass, run beside the duel room's.
dm_seeds="$out/dm_seeds"
rm -rf "$dm_seeds"
mkdir -p "$dm_seeds" "$out/dm_corpus"
i=0
for message in \
  '{"kind":"Hello","protocol":7,"supports_deathmatch":true,"supports_hunt":true,"cookie":"0123456789abcdef0123456789abcdef","name":"Ace","outfit":"canopy","client":"0.7.12"}' \
  "{\"kind\":\"Input\",\"token\":\"$token0\",\"packet\":{\"seq\":1,\"movement\":[0.5,1],\"look\":[7,0.2],\"buttons\":255,\"fire\":1,\"zoom\":0,\"reload\":0,\"jump\":0,\"swap\":0,\"view_tick\":0,\"stance\":\"objective\",\"echo\":0}}" \
  "{\"kind\":\"Goodbye\",\"token\":\"$token1\"}"; do
  printf '\x00%s' "$message" > "$dm_seeds/seed$i"
  i=$((i + 1))
done
cp "$seeds/status" "$dm_seeds/status"
fuzz_start dm_room_datagram "$out/fuzz_dm_room_datagram" "$out/dm_room.log" -max_total_time="$seconds" -max_len=16385 \
  -artifact_prefix="$out/dm-crash-" "$out/dm_corpus" "$dm_seeds"

# The hunt room's own path: the first byte picks the sender (mod 3; 2 is a stranger) and, in its top two
# bits, how many room ticks follow.
hunt_seeds="$out/hunt_seeds"
rm -rf "$hunt_seeds"
mkdir -p "$hunt_seeds" "$out/hunt_corpus"
printf '\x44{"kind":"Hello","protocol":7,"supports_deathmatch":true,"supports_hunt":true,"cookie":"$cookie$","name":"Ace","outfit":"canopy","client":"0.7.12"}' > "$hunt_seeds/hello"
printf '\xc0{"kind":"Input","token":"%s","packet":{"seq":1,"movement":[0.5,1],"look":[7,0.2],"buttons":3,"fire":1,"zoom":0,"reload":0,"jump":0,"swap":0,"view_tick":3,"stance":"objective","echo":2}}' "$token0" > "$hunt_seeds/input"
printf '\x41{"kind":"Goodbye","token":"%s"}' "$token1" > "$hunt_seeds/goodbye"
cp "$seeds/status" "$hunt_seeds/status"
fuzz_start hunt_room_datagram "$out/fuzz_hunt_room_datagram" "$out/hunt_room.log" -max_total_time="$seconds" \
  -max_len=16385 -artifact_prefix="$out/hunt-crash-" "$out/hunt_corpus" "$hunt_seeds"

fuzz_start room_datagram "$out/fuzz_room_datagram" "$out/room.log" -max_total_time="$seconds" -max_len=16385 \
  -artifact_prefix="$out/crash-" "$out/corpus" "$seeds"
fuzz_finish
