/*
 * Answers HTTP requests from in-memory maps as an account and credit service would. The loopback
 * server hands each request to answer(), which takes the mutex and lets respond() pick a canned
 * reply or a handler by target and method. Registration binds a new token to a member, so it has
 * to come before the balance, recharge, order and usage calls, which with_member() resolves
 * through that token. An order adds a recharge code, which activation later turns into balance.
 * Public methods that change the maps take the same mutex, so a test can prepare data while the
 * service runs.
 */
#include "fakes/fake_account_service.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "app/online/account/hmac_sha256.h"

namespace brovanthe::fakes {
namespace {

using json = nlohmann::json;

// How far a registration's timestamp may stray from the service's clock.
constexpr std::int64_t kTimestampWindowSeconds = 300;

using Reply = HttpReply;

Reply success(json data) {
  return {200, json{{"code", 0}, {"message", "ok"}, {"data", std::move(data)}}.dump()};
}
// Business refusals keep HTTP status 200 and are told apart by `code` in the envelope; only token
// failures (401) and unknown targets (404) pass another status.
Reply refusal(int code, std::string_view message, int status = 200) {
  return {status, json{{"code", code}, {"message", message}}.dump()};
}

struct Member {
  std::int64_t balance = 0;
  std::int64_t total_recharge = 0;
  std::int64_t total_consume = 0;
  std::vector<json> usage;
};

// A redeemed code stays in the map with `used` set, so a second attempt is refused with 5, already
// used, and not with 4, unknown.
struct RechargeCode {
  std::int64_t amount = 0;
  bool used = false;
};

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t number_or_zero(const json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

}  // namespace

struct FakeAccountService::State {
  Options options;
  std::mutex mutex;
  // Keyed by the whole request target, query included. Replies leave from the front, and once a
  // queue is empty the target goes to its normal handler again.
  std::map<std::string, std::deque<Reply>> canned;
  std::map<std::string, std::string> member_of_machine;
  std::map<std::string, std::string> member_of_token;
  std::map<std::string, Member> members;
  std::map<std::string, RechargeCode> recharge_codes;
  int next_member = 1;
  int next_token = 1;
  int next_order = 1;
  // Last, so that it stops serving before the rest goes.
  std::unique_ptr<LoopbackHttpServer> server;

  void log(const std::string& line) {
    if (options.log != nullptr) *options.log << "[fake account service] " << line << std::endl;
  }

  // Holds the lock for the whole request, so handlers can check and change state in one step. They
  // must not call the public methods that lock, because std::mutex is not recursive.
  Reply answer(const ReceivedRequest& request) {
    std::lock_guard lock(mutex);
    return respond(request);
  }

  Reply respond(const ReceivedRequest& request) {
    if (auto found = canned.find(request.target); found != canned.end() && !found->second.empty()) {
      Reply reply = std::move(found->second.front());
      found->second.pop_front();
      return reply;
    }
    if (request.target == "/api/client/register" && request.method == "POST")
      return register_machine(request);
    if (request.target == "/api/purchase/balance" && request.method == "POST")
      return with_member(request, false, &State::balance);
    if (request.target == "/api/purchase/activate" && request.method == "POST")
      return with_member(request, false, &State::activate);
    if (request.target == "/api/purchase/create" && request.method == "POST")
      return with_member(request, true, &State::create_order);
    if (request.target == "/api/client/usage" && request.method == "GET")
      return with_member(request, true, &State::usage_totals);
    if (request.target == "/api/client/usage/page" && request.method == "POST")
      return with_member(request, true, &State::usage_page);
    if (request.target == "/v1" || request.target.starts_with("/v1/")) return no_model_service();
    return refusal(404, "not found", 404);
  }

  // The game agent's model API lives under the same base; a stand-in has none to offer, and says
  // so in the error shape the agent's client shows.
  static Reply no_model_service() {
    return {503, json{{"error", {{"message", "stand-in: no model service"}, {"type", "stand_in"}}}}.dump()};
  }

  // Every check returns before any state changes, so a refused registration uses up neither a
  // member number nor a token number.
  Reply register_machine(const ReceivedRequest& request) {
    const std::string machine_id = request.header("X-User-ID");
    const std::string timestamp = request.header("X-Site-Timestamp");
    // With exceptions off, malformed text parses to a discarded value that is not an object. The
    // is_object() test must stay ahead of value(), which throws on a non-object.
    const json body = json::parse(request.body, nullptr, false);
    if (machine_id.empty() || !body.is_object() || body.value("machine_id", "") != machine_id ||
        body.value("source", "") != "tunderix" || body.value("name", "") != request.header("X-User-Name")) {
      return refusal(2, "bad registration request");
    }
    if (request.header("X-Site-Key") != options.site_key) return refusal(3, "unknown site");
    char* end = nullptr;
    const long long seconds = std::strtoll(timestamp.c_str(), &end, 10);
    // The whole text must be a number: "12x" leaves `end` at the x. Empty text is tested apart
    // because `end` then points at the terminator too. A clock difference of 300 seconds passes,
    // 301 does not.
    if (timestamp.empty() || *end != '\0' || std::llabs(seconds - unix_now()) > kTimestampWindowSeconds) {
      return refusal(3, "stale timestamp");
    }
    // The client must sign exactly these bytes: method, path, machine id and timestamp, separated
    // by newlines, with none after the timestamp.
    const std::string signed_text = "POST\n/api/client/register\n" + machine_id + "\n" + timestamp;
    if (request.header("X-Site-Signature") != hmac_sha256_hex(options.signing_key, signed_text)) {
      return refusal(3, "bad signature");
    }
    // try_emplace leaves an existing entry alone, so a machine that registers again keeps its
    // member and balance, and the member number advances only for a new machine.
    auto [entry, is_new] = member_of_machine.try_emplace(machine_id, "member-" + std::to_string(next_member));
    if (is_new) {
      ++next_member;
      members[entry->second].balance = options.starting_balance;
      log("registered machine " + machine_id + " as " + entry->second);
    }
    // Each registration issues a new token; the earlier ones stay valid.
    const std::string token = "token-" + std::to_string(next_token++) + "-" + entry->second;
    member_of_token[token] = entry->second;
    return success({{"member_id", entry->second}, {"token", token}});
  }

  // Finds the member through X-Client-Token, then calls the handler by member pointer. Balance and
  // activation need that header alone; orders and usage also need the same token as a bearer in
  // Authorization.
  Reply with_member(const ReceivedRequest& request, bool needs_authorization,
                    Reply (State::*operation)(const ReceivedRequest&, Member&)) {
    const std::string token = request.header("X-Client-Token");
    const auto member = member_of_token.find(token);
    if (member == member_of_token.end()) return refusal(401, "invalid client token", 401);
    if (needs_authorization && request.header("Authorization") != "Bearer " + token) {
      return refusal(401, "invalid authorization", 401);
    }
    return (this->*operation)(request, members[member->second]);
  }

  Reply balance(const ReceivedRequest&, Member& member) {
    return success({{"balance", member.balance},
                    {"total_recharge", member.total_recharge},
                    {"total_consume", member.total_consume}});
  }

  Reply activate(const ReceivedRequest& request, Member& member) {
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("code") || !body["code"].is_string()) {
      return refusal(2, "bad recharge request");
    }
    const auto code = recharge_codes.find(body["code"].get<std::string>());
    if (code == recharge_codes.end()) return refusal(4, "unknown recharge code");
    if (code->second.used) return refusal(5, "recharge code already used");
    // Marking and crediting happen under one lock, so two requests cannot both redeem a code. A
    // code of 500 takes a balance of 1000 to 1500.
    code->second.used = true;
    member.balance += code->second.amount;
    member.total_recharge += code->second.amount;
    return success(nullptr);
  }

  Reply create_order(const ReceivedRequest& request, Member&) {
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("quantity") || !body["quantity"].is_number_integer() ||
        !body.contains("type_id") || !body["type_id"].is_string()) {
      return refusal(2, "bad order request");
    }
    const auto quantity = body["quantity"].get<std::int64_t>();
    const auto type = body["type_id"].get<std::string>();
    if (quantity < 1 || quantity > 100 ||
        (type != "purchase_type_wechat" && type != "purchase_type_alipay")) {
      return refusal(2, "bad order request");
    }
    const std::string order = "order-" + std::to_string(next_order++);
    // Orders are paid with a recharge code that the service hands out.
    const std::string code = "RC-" + order;
    // A quantity of 3 makes a code worth 300 fen. The reply leaves the code out: it is told in the
    // log and follows from the id, order-1 giving RC-order-1. It is not tied to the ordering
    // member.
    recharge_codes[code] = {quantity * 100, false};
    log("order " + order + " of " + std::to_string(quantity) + " yuan: recharge code " + code);
    return success({{"id", order}, {"amount", quantity * 100}, {"quantity", quantity}});
  }

  Reply usage_totals(const ReceivedRequest&, Member& member) {
    std::int64_t input = 0;
    std::int64_t output = 0;
    std::int64_t total = 0;
    for (const json& record : member.usage) {
      input += number_or_zero(record, "prompt_tokens");
      output += number_or_zero(record, "completion_tokens");
      total += number_or_zero(record, "total_tokens");
    }
    return success({{"total_input", input}, {"total_output", output}, {"total_tokens", total}});
  }

  Reply usage_page(const ReceivedRequest& request, Member& member) {
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.value("page", json()).is_number_integer() ||
        !body.value("page_size", json()).is_number_integer()) {
      return refusal(2, "bad page request");
    }
    const auto page = body["page"].get<std::int64_t>();
    const auto size = body["page_size"].get<std::int64_t>();
    if (page < 1 || size < 1) return refusal(2, "bad page request");
    json list = json::array();
    std::int64_t amount = 0;
    for (std::size_t i = 0; i < member.usage.size(); ++i) {
      amount += number_or_zero(member.usage[i], "amount");
      const auto index = static_cast<std::int64_t>(i);
      // Pages count from 1: page 2 of size 10 takes indexes 10 to 19. The loop still visits every
      // record, because `total` and `total_amount` cover the whole history and not just the page.
      if (index >= (page - 1) * size && index < page * size) list.push_back(member.usage[i]);
    }
    return success({{"total", member.usage.size()}, {"total_amount", amount}, {"list", std::move(list)}});
  }
};

FakeAccountService::FakeAccountService() : FakeAccountService(Options{}) {}

FakeAccountService::FakeAccountService(Options options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  // The handler keeps a raw pointer to State, which stays valid because State owns the server. The
  // base URL is asked for only afterwards, since it comes from the server.
  state_->server = std::make_unique<LoopbackHttpServer>(
      state_->options.port,
      [state = state_.get()](const ReceivedRequest& request) { return state->answer(request); });
  state_->log("serving on " + base_url());
}

FakeAccountService::~FakeAccountService() = default;

std::string FakeAccountService::base_url() const { return state_->server->base_url(); }

void FakeAccountService::reply_next(std::string path, int status, std::string body) {
  std::lock_guard lock(state_->mutex);
  state_->canned[std::move(path)].push_back({status, std::move(body)});
}

void FakeAccountService::delay_replies(std::chrono::milliseconds delay) {
  state_->server->delay_replies(delay);
}

void FakeAccountService::add_recharge_code(std::string code, std::int64_t amount) {
  std::lock_guard lock(state_->mutex);
  // In yuan, as the recharge dialog shows a balance.
  const std::int64_t fen = amount % 100;
  state_->log("recharge code " + code + " worth " + std::to_string(amount / 100) + (fen < 10 ? ".0" : ".") +
              std::to_string(fen));
  state_->recharge_codes[std::move(code)] = {amount, false};
}

void FakeAccountService::add_usage_record(const std::string& token, nlohmann::json record) {
  std::lock_guard lock(state_->mutex);
  // at() throws std::out_of_range for a token that was not issued, where [] would quietly add an
  // entry with an empty member id.
  state_->members[state_->member_of_token.at(token)].usage.push_back(std::move(record));
}

std::vector<ReceivedRequest> FakeAccountService::requests() const { return state_->server->requests(); }

std::vector<ReceivedRequest> FakeAccountService::requests_for(std::string_view path) const {
  return state_->server->requests_for(path);
}

void add_stand_in_recharge_codes(FakeAccountService& service) {
  service.add_recharge_code("RC-100-A", 100);
  service.add_recharge_code("RC-100-B", 100);
  service.add_recharge_code("RC-500-A", 500);
}

}  // namespace brovanthe::fakes
