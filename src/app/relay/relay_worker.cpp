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
#include "app/relay/relay_phone_requests.h"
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
        pusher_(std::in_place, in_.workspace->registry(), outbound_, in_.timing.phone_silence) {}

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
        forget_phones();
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
        forget_phones();
        break;
      case ConnectionEnd::replaced:
      case ConnectionEnd::finished:
        retry_.reset();
        break;
    }
    return end;
  }

  void forget_phones() {
    pusher_.emplace(in_.workspace->registry(), outbound_, in_.timing.phone_silence);
    requests_.forget();
    unsent_.reset();
  }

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
    // The phones' watches go on through a new connection; what was in flight may be lost.
    pusher_->resend_whole();
    // The replies made while no connection was open go on this one, the one a failed send kept first.
    if (unsent_) {
      RelayReply reply = std::move(*unsent_);
      unsent_.reset();
      if (!deliver(socket, std::move(reply))) return ConnectionEnd::dropped;
    }
    // False when a send failed: the link is lost.
    const auto take_outbound = [&] {
      while (auto outbound = outbound_in_.try_receive()) {
        if (auto* due = std::get_if<RelayViewDue>(&*outbound)) {
          pusher_->mark_due(*due);
        } else if (!deliver(socket, std::get<RelayReply>(std::move(*outbound)))) {
          return false;
        }
      }
      return true;
    };
    std::optional<Clock::time_point> push_at;
    while (true) {
      // Answers go first: a watch's before the view it asked for, and a ping's or a request's
      // before the next push, which goes only once the frames that came meanwhile are read.
      if (!take_outbound()) return ConnectionEnd::dropped;
      bool sent = true;
      // After a failed send the link is lost: the views left are not tried on it.
      push_at = pusher_->push_due([&](const std::string& phone, const std::string& payload) {
        if (sent) sent = send_view(socket, phone, payload);
      });
      if (!sent) return ConnectionEnd::dropped;
      auto event = socket.wait(in_.commands, outbound_in_, push_at);
      if (!event) {
        if (!take_outbound()) return ConnectionEnd::dropped;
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
          handle_frame(event->text, event->arrived);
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

  void handle_frame(const std::string& text, Clock::time_point arrived) {
    auto envelope = RelayEnvelope::deserialize(text);
    if (!envelope) return send({RelayEvent::Error{envelope.error().text()}});
    if (envelope->type == "registered") {
      append_relay_log(in_.data_folder, "inbound registered");
      return send({RelayEvent::Status{"relay registered"}});
    }
    if (envelope->type != "relay") return send({RelayEvent::Status{"relay message " + envelope->type}});
    // Without a sender there is nobody to answer.
    if (!envelope->from) return;
    const std::string& from = *envelope->from;
    // Heard when it came, not when the thread came to it: a busy thread would otherwise keep pushing
    // to phones long silent.
    pusher_->heard_from(from, arrived);
    requests_.add(from, std::move(envelope->payload).value_or(nlohmann::json()), text.size());
    take_next(from);
  }

  // The phone's next request is answered, unless one of its requests still awaits its reply.
  void take_next(const std::string& phone) {
    if (auto request = requests_.take(phone)) answer(phone, std::move(*request));
  }

  // The reply comes back through `outbound_` once made: an input's from its session's input queue.
  void answer(const std::string& from, RelayPhoneRequests::Request request) {
    if (request.refused) {
      outbound_->send(RelayReply{from,
                                 {WsServerMessage::Error{fmt::format("too many requests waiting ({})",
                                                                     RelayPhoneRequests::kMaxWaiting)}},
                                 request.number});
      return;
    }
    auto message = WsClientMessage::deserialize_value(request.payload);
    // The error's text may quote the payload, and a payload may be what the phone's user typed.
    if (!message) {
      append_relay_log(
          in_.data_folder,
          fmt::format("invalid relay payload kind={} payload={}",
                      message.error().category() == JsonErrorCategory::syntax ? "syntax" : "data",
                      request.payload.type_name()));
      // As /ws answers a message it cannot read.
      outbound_->send(
          RelayReply{from, {WsServerMessage::Error{message.error().text()}}, request.number, true});
      return;
    }
    const auto reply = [to = from, number = request.number, outbound = outbound_](WsServerMessage made) {
      outbound->send(RelayReply{to, std::move(made), number});
    };
    append_relay_log(in_.data_folder,
                     fmt::format("inbound relay from={} {}", truncate_for_log(from, kLoggedSenderLimit),
                                 describe_client_message(message.value())));
    RelayViewPusher::PhoneWatches watches(*pusher_, from);
    handle_relay_client_message(*in_.workspace, in_.data_folder, watches, std::move(message).value(), reply);
  }

  // A reply that its phone still awaits goes, then the phone's next request is answered. False when
  // the send failed: the reply waits for the next connection.
  bool deliver(RelaySocket& socket, RelayReply reply) {
    // Otherwise it answers a request of a login that is gone.
    if (!requests_.awaits(reply.to, reply.request)) return true;
    if (!send_reply(socket, reply)) {
      unsent_ = std::move(reply);
      return false;
    }
    requests_.answered(reply.to, reply.request);
    take_next(reply.to);
    return true;
  }

  // A pushed view. Only a failure is logged: a busy session pushes many a second.
  bool send_view(RelaySocket& socket, const std::string& to, const std::string& payload) {
    const std::string frame = RelayEnvelope::serialize_with_payload("relay", std::nullopt, to, payload);
    return sent(socket.send_text(frame));
  }

  bool send_reply(RelaySocket& socket, const RelayReply& reply) {
    append_relay_log(in_.data_folder,
                     fmt::format("outbound relay to={} {}", truncate_for_log(reply.to, kLoggedSenderLimit),
                                 reply.refuses_unreadable ? "error unreadable request"
                                                          : describe_server_message(reply.message)));
    std::string reply_text;
    SortedJsonWriter sorted(reply_text);
    write_json(sorted, reply.message);
    const std::string frame =
        RelayEnvelope::serialize_with_payload("relay", std::nullopt, reply.to, reply_text);
    if (!sent(socket.send_text(frame))) return false;
    append_relay_log(in_.data_folder, fmt::format("sent relay bytes={}", frame.size()));
    return true;
  }

  // A failed send ends the connection: the link is lost.
  bool sent(const Result<void>& sending) {
    if (sending) return true;
    append_relay_log(in_.data_folder, "relay send failed " + sending.error().message());
    send({RelayEvent::Disconnected{sending.error().message()}});
    return false;
  }

  RelayWorkerInputs& in_;
  RelayApiClient client_;
  std::optional<Connect> held_;
  // The way back for phone replies and the watched views due, kept across connections.
  std::shared_ptr<RelayOutboundSender> outbound_;
  RelayOutboundReceiver outbound_in_;
  // Emptied with the login: the watches and requests are of its phones.
  std::optional<RelayViewPusher> pusher_;
  RelayPhoneRequests requests_;
  // A reply whose send failed, for the next connection.
  std::optional<RelayReply> unsent_;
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
