#include "app/relay/relay_worker.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/relay/relay_api_client.h"
#include "app/relay/relay_files.h"
#include "app/relay/relay_log_descriptions.h"
#include "app/relay/relay_message_handler.h"
#include "app/relay/relay_outbound.h"
#include "app/relay/relay_socket.h"
#include "app/relay/relay_view_pusher.h"
#include "json/sorted_json_writer.h"
#include "protocol/relay_envelope.h"
#include "protocol/ws_client_message.h"

namespace brovanthe {
namespace {

using Clock = std::chrono::steady_clock;
using Connect = RelayCommand::Connect;
using CommandState = RelayCommandReceiver::State;

// How a connection ended, as far as what the worker does next.
enum class ConnectionEnd {
  failed,      // no relay token or no socket
  refused,     // the service refused the relay token: only a new login helps
  logged_out,  // the login is gone: nothing opens again until the next Connect
  dropped,     // the relay closed or lost the socket: open it again after a while
  replaced,    // a Connect arrived and is held
  finished,    // the command channel closed: the worker completes
};

// The longest `from` written to the log: a phone's id is far shorter.
constexpr std::size_t kLoggedSenderLimit = 64;

class RelayWorker {
 public:
  RelayWorker(RelayWorkerInputs& inputs, RelayApiClient client,
              std::pair<RelayOutboundSender, RelayOutboundReceiver> outbound =
                  make_unbounded_channel<RelayOutbound>())
      : in_(inputs),
        client_(std::move(client)),
        outbound_(std::make_shared<RelayOutboundSender>(std::move(outbound.first))),
        outbound_in_(std::move(outbound.second)),
        pusher_(std::in_place, in_.workspace->registry(), outbound_) {}

  void run() {
    while (true) {
      if (held_) {
        Connect connect = std::move(*held_);
        held_.reset();
        if (open_connection(std::move(connect)) == ConnectionEnd::finished) return;
        continue;
      }
      auto state = CommandState::empty;
      auto command = retry_ ? in_.commands.receive_until(retry_at_, state) : in_.commands.receive(state);
      if (state == CommandState::closed) return;
      if (!command) {
        if (open_connection(*retry_) == ConnectionEnd::finished) return;
        continue;
      }
      if (auto* connect = std::get_if<Connect>(&command->value)) {
        // The backend's pacing asks again every few seconds with the same login: that waits out the
        // back-off of the lost connection too.
        if (retry_ && retry_->business_token == connect->business_token) {
          retry_ = std::move(*connect);
        } else {
          held_ = std::move(*connect);
        }
      } else if (ends_login(std::move(*command))) {
        retry_.reset();
        forget_watches();
      }
    }
  }

 private:
  // Every text is cut and kept on one line: a relay chooses much of it.
  void send(RelayEvent event) {
    std::visit(
        [](auto& body) {
          if constexpr (requires { body.text; })
            body.text = truncate_for_log(body.text, kRelayEventTextLimit);
        },
        event.value);
    in_.events.send(std::move(event));
  }
  void send_error(const Error& error) { send({RelayEvent::Error{error.message()}}); }

  // Any command but Connect. True when it ends the login: a logout, or the service refusing the
  // business token.
  bool ends_login(RelayCommand command) {
    return std::holds_alternative<RelayCommand::Logout>(command.value) || run_api_command(std::move(command));
  }

  // Captcha, login and bind code: one API call each, its outcome one event. True when the service
  // refused the business token: the login is lost.
  bool run_api_command(RelayCommand command) {
    return std::visit(
        [this](auto& body) {
          using Body = std::decay_t<decltype(body)>;
          if constexpr (std::is_same_v<Body, RelayCommand::RequestCaptcha>) {
            report(client_.request_captcha(),
                   [](RelayCaptcha c) { return RelayEvent{RelayEvent::Captcha{std::move(c)}}; });
          } else if constexpr (std::is_same_v<Body, RelayCommand::Login>) {
            report(client_.login(body.username, body.password, body.captcha_key, body.captcha_code),
                   [](RelayLoginData l) { return RelayEvent{RelayEvent::LoginOk{std::move(l)}}; });
          } else if constexpr (std::is_same_v<Body, RelayCommand::RequestBindCode>) {
            auto bind_code = client_.request_bind_code(body.business_token, body.device_id, body.device_type);
            if (!bind_code && client_.login_refused()) {
              send({RelayEvent::LoginLost{bind_code.error().message()}});
              return true;
            }
            report(std::move(bind_code),
                   [](RelayBindCode b) { return RelayEvent{RelayEvent::BindCode{std::move(b)}}; });
          }
          return false;
        },
        command.value);
  }

  template <typename T, typename MakeEvent>
  void report(Result<T> result, MakeEvent make_event) {
    if (!result) return send_error(result.error());
    send(make_event(std::move(result).value()));
  }

  ConnectionEnd open_connection(Connect connect) {
    const ConnectionEnd end = connect_and_serve(connect);
    switch (end) {
      case ConnectionEnd::dropped:
        retry_ = std::move(connect);
        // Only a connection that lasted starts the waits over: a relay that closes each one at once
        // is asked ever more slowly, as after a failure.
        retry_delay_ = Clock::now() - opened_at_ >= in_.timing.steady_connection ? in_.timing.first_retry
                                                                                 : longer_retry_delay();
        retry_at_ = Clock::now() + retry_delay_;
        break;
      case ConnectionEnd::failed:
        // Only a connection that was lost is tried again; each failure doubles the wait.
        if (retry_) {
          retry_delay_ = longer_retry_delay();
          retry_at_ = Clock::now() + retry_delay_;
        }
        break;
      case ConnectionEnd::refused:
      case ConnectionEnd::logged_out:
        retry_.reset();
        forget_watches();
        break;
      case ConnectionEnd::replaced:
      case ConnectionEnd::finished:
        retry_.reset();
        break;
    }
    return end;
  }

  void forget_watches() { pusher_.emplace(in_.workspace->registry(), outbound_); }

  std::chrono::milliseconds longer_retry_delay() const {
    return std::clamp(retry_delay_ * 2, in_.timing.first_retry, in_.timing.longest_retry);
  }

  ConnectionEnd connect_and_serve(const Connect& connect) {
    auto token = client_.request_relay_token(connect.business_token, connect.device_id, connect.device_type);
    if (!token) {
      if (client_.login_refused()) {
        send({RelayEvent::LoginLost{token.error().message()}});
        return ConnectionEnd::logged_out;
      }
      send_error(token.error());
      // The service's own refusals carry no cause; transport and decoding failures do.
      return token.error().cause() == nullptr ? ConnectionEnd::refused : ConnectionEnd::failed;
    }
    auto socket = RelaySocket::open(token->ws_url, in_.timing.connect_limit);
    if (!socket) {
      send_error(socket.error());
      return ConnectionEnd::failed;
    }
    RelayToken ready = std::move(token).value();
    ready.expires_at.reset();
    ready.path.reset();
    send({RelayEvent::Ready{std::move(ready)}});
    retry_.reset();
    opened_at_ = Clock::now();
    return serve(**socket);
  }

  ConnectionEnd serve(RelaySocket& socket) {
    // Replies to the connection before are dropped with it: only this one's are sent.
    const auto open = std::make_shared<bool>(true);
    connection_ = open;
    while (auto outbound = outbound_in_.try_receive()) {
      if (auto* due = std::get_if<RelayViewDue>(&*outbound)) pusher_->mark_due(*due);
    }
    // The phones' watches go on through a new connection; what was in flight may be lost.
    pusher_->resend_whole();
    const auto send_replies = [&] {
      while (auto outbound = outbound_in_.try_receive()) {
        if (auto* due = std::get_if<RelayViewDue>(&*outbound)) {
          pusher_->mark_due(*due);
        } else {
          send_reply(socket, std::get<RelayReply>(std::move(*outbound)));
        }
      }
    };
    std::optional<Clock::time_point> push_at;
    while (true) {
      // Answers go first: a watch's before the view it asked for, and a ping's or a request's
      // before the next push, which goes only once the frames that came meanwhile are read.
      send_replies();
      push_at = pusher_->push_due(
          [&](const std::string& phone, const std::string& payload) { send_view(socket, phone, payload); });
      auto event = socket.wait(in_.commands, outbound_in_, push_at);
      if (!event) {
        send_replies();
        auto state = CommandState::empty;
        auto command = in_.commands.try_receive(state);
        if (state == CommandState::closed) return ConnectionEnd::finished;
        if (!command) continue;
        if (auto* connect = std::get_if<Connect>(&command->value)) {
          send({RelayEvent::Status{"relay reconnecting"}});
          socket.close();
          held_ = std::move(*connect);
          return ConnectionEnd::replaced;
        }
        if (ends_login(std::move(*command))) {
          socket.close();
          return ConnectionEnd::logged_out;
        }
        continue;
      }
      switch (event->kind) {
        case RelaySocketEvent::Kind::text:
          handle_frame(event->text);
          break;
        case RelaySocketEvent::Kind::closed:
          send({RelayEvent::Disconnected{"relay socket closed"}});
          return ConnectionEnd::dropped;
        case RelaySocketEvent::Kind::ended:
          send({RelayEvent::Disconnected{"relay socket ended"}});
          return ConnectionEnd::dropped;
        case RelaySocketEvent::Kind::failed:
          send({RelayEvent::Disconnected{event->text}});
          return ConnectionEnd::dropped;
      }
    }
  }

  void handle_frame(const std::string& text) {
    auto envelope = RelayEnvelope::deserialize(text);
    if (!envelope) return send({RelayEvent::Error{envelope.error().text()}});
    if (envelope->type == "registered") {
      append_relay_log(in_.data_folder, "inbound registered");
      return send({RelayEvent::Status{"relay registered"}});
    }
    if (envelope->type != "relay") return send({RelayEvent::Status{"relay message " + envelope->type}});
    if (!envelope->from || !envelope->payload) return;
    answer(*envelope->from, *envelope->payload);
  }

  // The reply comes back through `outbound_` once made: an input's from its session's input queue.
  void answer(const std::string& from, const nlohmann::json& payload) {
    auto request = WsClientMessage::deserialize_value(payload);
    // The error's text may quote the payload, and a payload may be what the phone's user typed.
    if (!request) {
      return append_relay_log(
          in_.data_folder,
          fmt::format("invalid relay payload kind={} payload={}",
                      request.error().category() == JsonErrorCategory::syntax ? "syntax" : "data",
                      payload.type_name()));
    }
    append_relay_log(in_.data_folder,
                     fmt::format("inbound relay from={} {}", truncate_for_log(from, kLoggedSenderLimit),
                                 describe_client_message(request.value())));
    pusher_->heard_from(from);
    RelayViewPusher::PhoneWatches watches(*pusher_, from);
    handle_relay_client_message(*in_.workspace, in_.data_folder, watches, std::move(request).value(),
                                [to = from, outbound = outbound_, open = connection_](WsServerMessage reply) {
                                  if (open.lock()) outbound->send(RelayReply{to, std::move(reply)});
                                });
  }

  // A pushed view. Only a failure is logged: a busy session pushes many a second.
  void send_view(RelaySocket& socket, const std::string& to, const std::string& payload) {
    const std::string frame = RelayEnvelope::serialize_with_payload("relay", std::nullopt, to, payload);
    if (auto sent = socket.send_text(frame); !sent) {
      append_relay_log(in_.data_folder, "relay send failed " + sent.error().message());
      send({RelayEvent::Disconnected{sent.error().message()}});
    }
  }

  void send_reply(RelaySocket& socket, RelayReply reply) {
    append_relay_log(in_.data_folder,
                     fmt::format("outbound relay to={} {}", truncate_for_log(reply.to, kLoggedSenderLimit),
                                 describe_server_message(reply.message)));
    std::string reply_text;
    SortedJsonWriter sorted(reply_text);
    write_json(sorted, reply.message);
    const std::string frame =
        RelayEnvelope::serialize_with_payload("relay", std::nullopt, reply.to, reply_text);
    if (auto sent = socket.send_text(frame); !sent) {
      append_relay_log(in_.data_folder, "relay send failed " + sent.error().message());
      return send({RelayEvent::Disconnected{sent.error().message()}});
    }
    append_relay_log(in_.data_folder, fmt::format("sent relay bytes={}", frame.size()));
  }

  RelayWorkerInputs& in_;
  RelayApiClient client_;
  std::optional<Connect> held_;
  // The way back for phone replies and the watched views due, kept across connections.
  std::shared_ptr<RelayOutboundSender> outbound_;
  RelayOutboundReceiver outbound_in_;
  // Emptied with the login: the watches are of its phones.
  std::optional<RelayViewPusher> pusher_;
  // Alive while a connection is open.
  std::weak_ptr<const bool> connection_;
  // The Connect of a lost connection, opened again at `retry_at_`.
  std::optional<Connect> retry_;
  std::chrono::milliseconds retry_delay_{0};
  Clock::time_point retry_at_;
  Clock::time_point opened_at_;
};

}  // namespace

namespace {

void run_worker(RelayWorkerInputs& inputs) {
  auto client = RelayApiClient::create(inputs.base_url, inputs.stop);
  if (!client) {
    inputs.events.send({RelayEvent::Error{client.error().message()}});
    return;
  }
  RelayWorker worker(inputs, std::move(client).value());
  // A failure nobody expected drops the connection it happened in and nothing else.
  while (true) {
    try {
      worker.run();
      return;
    } catch (const std::exception& failure) {
      inputs.events.send({RelayEvent::Error{fmt::format("relay worker failed: {}", failure.what())}});
    } catch (...) {
      inputs.events.send({RelayEvent::Error{"relay worker failed"}});
    }
  }
}

}  // namespace

void relay_thread_main(RelayWorkerInputs inputs) {
  run_worker(inputs);
  // The TLS library's state of this thread goes before the event channel closes, so that whoever
  // waits for the end of the worker finds nothing of it left.
  OPENSSL_thread_stop();
}

}  // namespace brovanthe
