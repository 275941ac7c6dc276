#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/loopback_http_server.h"

namespace brovanthe::fakes {

// The game platform on loopback HTTP. Any id and password sign in; registering creates the user.
// Created games are kept while it runs. A game's source is the archive last uploaded for it (or
// one given by the test), else an archive of a starter page; a test upload or a release keeps the
// uploaded archive and serves its files under the URL it returns.
class FakeGamePlatform {
 public:
  struct Options {
    // 0 takes any free port.
    std::uint16_t port = 0;
    // Where the platform tells what it does; none when null.
    std::ostream* log = nullptr;
  };

  explicit FakeGamePlatform(Options options);
  FakeGamePlatform();
  ~FakeGamePlatform();
  FakeGamePlatform(const FakeGamePlatform&) = delete;
  FakeGamePlatform& operator=(const FakeGamePlatform&) = delete;

  // "http://127.0.0.1:{port}"
  std::string base_url() const;

  // The next request for `path` (the target without its query) gets this reply instead of the
  // platform's own, in the order given.
  void reply_next(std::string path, int status, std::string body,
                  std::string content_type = "application/json");
  // Every reply waits this long before it is sent: a platform that stalls.
  void delay_replies(std::chrono::milliseconds delay);
  // Requests for `path` (the target without its query) wait, unanswered, until release_held_requests.
  // The platform answers one request at a time: meanwhile it answers nothing else, and requests()
  // waits too.
  void hold_requests(std::string path);
  // How many requests wait now.
  std::size_t held_requests() const;
  // Lets every waiting request be answered and holds no more; the destructor does it too.
  void release_held_requests();
  // A game of `user_id`, as the platform lists it; its id is returned.
  std::string add_game(const std::string& user_id, const std::string& name, const std::string& slug);
  // The archive that downloads of the game's source get.
  void set_source(const std::string& game_id, std::string archive);
  // The archive last uploaded for the game.
  std::optional<std::string> uploaded_source(const std::string& game_id) const;

  std::vector<ReceivedRequest> requests() const;
  std::vector<ReceivedRequest> requests_for(std::string_view target) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace brovanthe::fakes
