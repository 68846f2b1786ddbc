// The lobby service and the matchmaker at full load, each on its one thread.
#include <benchmark/benchmark.h>

#include "server/lobby/admission.h"
#include "server/matchmaker/matching.h"

namespace {

network::Address at(const std::string& text) { return std::get<0>(network::resolve(text)).front(); }

std::string ip_of(int i) { return "10." + std::to_string(i / 250 % 250) + "." + std::to_string(i % 250) + ".7"; }

// 2,000 queued players (each on a network of its own, over every ladder line) against the 61 ladder
// rooms, all open: one run as it follows a join. The state is restored between runs.
void BM_MatchQueue(benchmark::State& state) {
  constexpr std::uint64_t NOW = 1'800'000'100'000;
  matchmaker::Matchmaker base = matchmaker::new_matchmaker(queue::Key{'k'}, NOW - 60'000);
  int boot = 0;
  for (auto& [port, room] : base.board) {
    room.phase = "waiting";
    room.boot = "boot" + std::to_string(boot++);
  }
  const std::vector<matchmaker::QueueLine> lines[] = {
      {{"duel", 1}}, {{"duel", 2}, {"duel", 1}}, {{"duel", 3}}, {{"crossload", 2}}, {{"2v2", 2}}, {{"2v2", 4}, {"2v2", 3}}};
  for (int i = 0; i < 2000; ++i) {
    const auto sender = at(ip_of(i) + ":5000");
    const auto joined = matchmaker::join(base, NOW - 1000, sender, lines[i % 6], "Player" + std::to_string(i), false, {});
    if (!std::holds_alternative<std::size_t>(joined)) state.SkipWithError("join refused");
  }
  std::size_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    matchmaker::Matchmaker run = base;
    state.ResumeTiming();
    passes = matchmaker::match_queue(run, NOW).size();
    benchmark::DoNotOptimize(passes);
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_MatchQueue)->Unit(benchmark::kMicrosecond);

// 2,000 lobbies of four, every member beating once a second (8,000 beats a second), each beat through
// the whole front door: decode, pre-check, budget, sweep, view, encode.
void BM_LobbyBeat(benchmark::State& state) {
  lobby::LobbyService service = lobby::new_service(std::nullopt, false);
  lobby::Now now{100'000, 1'800'000'000};
  std::vector<std::pair<network::Address, std::string>> beats;
  for (int l = 0; l < 2000; ++l) {
    std::string code;
    for (int m = 0; m < 4; ++m) {
      const auto from = at(ip_of(l * 4 + m) + ":6000");
      const lobby::SenderIp ip = lobby::sender_ip(from);
      const auto reply = m == 0 ? lobby::serve_request(service, now, ip, lobby::LobbyCreate{"P", "", "", "0.7.12", ""})
                                : lobby::serve_request(service, now, ip, lobby::LobbyJoin{code, "P", "", "", "0.7.12", ""});
      const auto& view = std::get<lobby::LobbyView>(*reply);
      code = view.code;
      beats.emplace_back(from, lobby::write_request(lobby::LobbyBeat{view.code, view.token, 0, false, false, ""}));
    }
  }
  std::size_t next = 0;
  std::size_t answered = 0;
  for (auto _ : state) {
    const auto& [from, datagram] = beats[next];
    next = (next + 1) % beats.size();
    now.ms += next % 8 == 0 ? 1 : 0;  // 8,000 beats a second
    answered += lobby::handle_datagram(service, now, from, datagram).has_value() ? 1 : 0;
  }
  if (answered != state.iterations()) state.SkipWithError("a beat went unanswered");
  state.counters["lobbies"] = static_cast<double>(service.lobbies.size());
}
BENCHMARK(BM_LobbyBeat);

// The refusals a flood meets: too short, a create with a wrong cookie, a sender over its reply budget.
void BM_LobbyRefusal(benchmark::State& state) {
  lobby::LobbyService service = lobby::new_service(std::nullopt, false);
  const lobby::Now now{100'000, 1'800'000'000};
  const auto from = at("10.0.0.1:7000");
  const std::string short_datagram(100, ' ');
  const std::string bad_cookie = lobby::write_request(lobby::LobbyCreate{"P", std::string(32, 'a'), "", "0.7.12", ""});
  const std::string stray = lobby::write_request(lobby::LobbyBeat{"QQQQ", "0000000000000000", 0, false, false, ""});
  const std::string* datagram = state.range(0) == 0 ? &short_datagram : state.range(0) == 1 ? &bad_cookie : &stray;
  if (state.range(0) == 2) {
    for (int i = 0; i < 30; ++i) lobby::handle_datagram(service, now, from, stray);  // budget spent
  }
  for (auto _ : state) {
    if (state.range(0) == 1) service.reply_budget.clear();  // every bad cookie is answered
    if (state.range(0) == 1) service.global_replies = {};
    benchmark::DoNotOptimize(lobby::handle_datagram(service, now, from, *datagram));
  }
}
BENCHMARK(BM_LobbyRefusal)->ArgName("short|bad_cookie|over_budget")->DenseRange(0, 2);

}  // namespace
