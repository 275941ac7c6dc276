#include "remote_gateway/http/session_list_reply.h"

#include <mutex>
#include <string>
#include <utility>

#include "remote_gateway/http/api_replies.h"

namespace brovanthe {

class SessionListReply::Cache {
 public:
  std::shared_ptr<const std::string> find(const TerminalRegistry::ListStamp& stamp) const {
    std::lock_guard lock(lock_);
    return stamp == stamp_ ? body_ : nullptr;
  }

  void keep(const TerminalRegistry::ListStamp& stamp, std::shared_ptr<const std::string> body) {
    std::lock_guard lock(lock_);
    stamp_ = stamp;
    body_ = std::move(body);
  }

 private:
  mutable std::mutex lock_;
  TerminalRegistry::ListStamp stamp_;
  std::shared_ptr<const std::string> body_;  // null until the first list
};

SessionListReply::SessionListReply() : cache_(std::make_shared<Cache>()) {}

GatewayResponse SessionListReply::operator()(const GatewayRequest&, const GatewayState& state) const {
  // Read before the list, so a change made while the list is written moves
  // the stamp past the one kept with it.
  const auto stamp = state.workspace->registry().list_stamp();
  auto body = cache_->find(stamp);
  if (!body) {
    body = std::make_shared<const std::string>(
        json_response(200, state.workspace->registry().list_sessions()).body);
    cache_->keep(stamp, body);
  }
  return GatewayResponse::json(200, *body);
}

bool SessionListReply::ready(const GatewayState& state) const {
  return cache_->find(state.workspace->registry().list_stamp()) != nullptr;
}

}  // namespace brovanthe
