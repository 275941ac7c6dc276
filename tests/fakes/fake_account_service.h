#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/loopback_http_server.h"

namespace brovanthe::fakes {

// The account and credit service on loopback HTTP: machines register with signed requests, each
// member has a balance, recharge codes, orders and usage records. Any machine may register.
// Replies are the service's envelopes: {"code":0,"message":"ok","data":...}, or a code other than 0
// with a message. The model API under /v1 answers every request 503 "stand-in: no model service".
class FakeAccountService {
 public:
  struct Options {
    std::string site_key = "tunderix";
    std::string signing_key = "tunderix-client-sign-2026";
    // Every member starts with this balance.
    std::int64_t starting_balance = 1000;
    // 0 takes any free port.
    std::uint16_t port = 0;
    // Where the service tells what it does (recharge codes of new orders included); none when null.
    std::ostream* log = nullptr;
  };

  explicit FakeAccountService(Options options);
  FakeAccountService();
  // Stops serving: connections are closed, held replies released.
  ~FakeAccountService();
  FakeAccountService(const FakeAccountService&) = delete;
  FakeAccountService& operator=(const FakeAccountService&) = delete;

  // "http://127.0.0.1:{port}"
  std::string base_url() const;

  // The next request for `path` gets this reply instead of the service's own (in the order given).
  void reply_next(std::string path, int status, std::string body);
  // Every reply waits this long before it is sent; a shorter delay given later also lets go of
  // the replies held longer.
  void delay_replies(std::chrono::milliseconds delay);
  // A recharge code worth `amount` (in cents), redeemable once; the log lists it with its worth in
  // yuan ("worth 1.00").
  void add_recharge_code(std::string code, std::int64_t amount);
  // A usage record of the member whose token this is (any token it was issued).
  void add_usage_record(const std::string& token, nlohmann::json record);

  std::vector<ReceivedRequest> requests() const;
  std::vector<ReceivedRequest> requests_for(std::string_view path) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The recharge codes that the stand-in programs start with, listed in their logs:
// RC-100-A and RC-100-B worth 1.00, RC-500-A worth 5.00.
void add_stand_in_recharge_codes(FakeAccountService& service);

}  // namespace brovanthe::fakes
