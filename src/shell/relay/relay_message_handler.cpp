/*
 * Answers one client request by visiting its variant with a short-lived runner, whose overload for
 * that request calls the terminal registry and turns the outcome into a reply. Creating and
 * closing a session change the registry first and the shared workspace order second, so a refused
 * operation leaves the order as it was. Creating, focusing and closing end with a view of the
 * workspace built after the change. Text replies go through the plain-text copy at the end, which
 * drops the cells.
 */
#include "shell/relay/relay_message_handler.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/utf8_text.h"
#include "shared/uploads/upload_store.h"
#include "terminal_core/current_workspace.h"

namespace brovanthe {
namespace {

using Client = WsClientMessage;
using Server = WsServerMessage;

constexpr std::uint64_t kDefaultLines = 80;
constexpr std::uint64_t kMaxLines = 5000;

Server error_reply(std::string message) { return {Server::Error{std::move(message)}}; }

Server unknown_session(const SessionId& id) { return error_reply("unknown session " + id.to_string()); }

class RelayRequestRunner {
 public:
  RelayRequestRunner(TerminalRegistry& registry, SharedWorkspace& workspace)
      : registry_(registry), workspace_(workspace) {}

  Server operator()(Client::ListSessions&) { return {Server::Sessions{registry_.list_sessions()}}; }

  Server operator()(Client::Workspace&) { return workspace_reply(); }

  Server operator()(Client::CreateSession& message) {
    CreateSessionOptions options;
    options.title = std::move(message.title);
    options.target = message.target;
    if (message.cwd) {
      // A cwd of white space counts as not given: "  " trims to nothing and options.cwd keeps its
      // default, while " /srv/app " becomes "/srv/app".
      const auto trimmed = trim_white_space(*message.cwd);
      if (!trimmed.empty()) options.cwd = std::filesystem::path(std::string(trimmed));
    }
    auto created = registry_.create_session(options);
    if (!created) return error_reply(created.error().message());
    {
      // Reached only once the registry has made the session, so a failed start puts no id into the
      // order. The block releases the lock before workspace_reply() hands the same workspace on.
      std::unique_lock lock(workspace_.lock);
      workspace_.order.add_and_activate(*created);
    }
    return workspace_reply();
  }

  // Has no error branch: whatever the id, the reply is the workspace as it stands afterwards, and
  // the client reads the outcome from that.
  Server operator()(Client::Focus& message) {
    {
      std::unique_lock lock(workspace_.lock);
      workspace_.order.activate(message.session_id);
    }
    registry_.set_active_session(message.session_id);
    return workspace_reply();
  }

  Server operator()(Client::CloseSession& message) {
    // On failure the session stays in the order, so the workspace does not lose an entry that the
    // registry refused to close.
    if (auto closed = registry_.close_session(message.session_id); !closed) {
      return error_reply(closed.error().message());
    }
    {
      std::unique_lock lock(workspace_.lock);
      workspace_.order.remove(message.session_id);
    }
    return workspace_reply();
  }

  Server operator()(Client::Rename& message) {
    auto renamed = registry_.rename_session(message.session_id, message.title);
    if (!renamed) return error_reply(renamed.error().message());
    return {Server::Session{std::move(*renamed)}};
  }

  Server operator()(Client::Resize& message) {
    auto resized = registry_.resize_session(message.session_id, message.columns, message.rows);
    if (!resized) return error_reply(resized.error().message());
    const auto tail = registry_.shared_snapshot(message.session_id, ReplyWindow{std::nullopt, kDefaultLines});
    // The resize has already succeeded at this point, so a missing render must not turn the reply
    // into an error.
    if (!tail) return {Server::Ack{"terminal resized"}};
    return {Server::Terminal{plain_text_snapshot(*tail)}};
  }

  Server operator()(Client::Input& message) {
    if (auto written = registry_.write_input(message.session_id, message.data); !written) {
      return error_reply(written.error().message());
    }
    return {Server::Ack{"input sent"}};
  }

  Server operator()(Client::UploadImage& message) {
    // Looked up for its cwd, the folder given to the image store; an unknown id ends here, before
    // the image data is used.
    const auto session = registry_.session_info(message.session_id);
    if (!session) return unknown_session(message.session_id);
    auto stored =
        store_uploaded_image(std::filesystem::path(session->cwd), message.file_name, message.jpg_base64);
    if (!stored) return error_reply(stored.error().message());
    return {Server::ImageStored{message.session_id, stored->string()}};
  }

  // The render is shared with every other asker of the same window, local clients included.
  Server operator()(Client::Snapshot& message) {
    // No count gives 80, 200 stays 200, and 9000 is cut to 5000.
    const auto limit = message.line_count ? std::min(*message.line_count, kMaxLines) : kDefaultLines;
    const auto rendered =
        registry_.shared_snapshot(message.session_id, ReplyWindow{message.start_line, limit});
    if (!rendered) return unknown_session(message.session_id);
    return {Server::Terminal{plain_text_snapshot(*rendered)}};
  }

  Server operator()(Client::Ping&) { return {Server::Ack{"pong"}}; }

 private:
  Server workspace_reply() { return {Server::Workspace{current_workspace(registry_, workspace_)}}; }

  TerminalRegistry& registry_;
  SharedWorkspace& workspace_;
};

}  // namespace

WsServerMessage handle_relay_client_message(TerminalRegistry& registry, SharedWorkspace& workspace,
                                            WsClientMessage message) {
  // The message is taken by value and visited as an lvalue, so overloads may move out of it, as
  // CreateSession does with the title. A request type without an overload in the runner does not
  // compile.
  return std::visit(RelayRequestRunner(registry, workspace), message.value);
}

TerminalSnapshot plain_text_snapshot(const TerminalSnapshot& snapshot) {
  // Every field but the cells, which the shared render keeps for other askers.
  TerminalSnapshot plain{.id = snapshot.id,
                         .title = snapshot.title,
                         .target = snapshot.target,
                         .cwd = snapshot.cwd,
                         .command = snapshot.command,
                         .columns = snapshot.columns,
                         .rows = snapshot.rows,
                         .line_offset = snapshot.line_offset,
                         .total_lines = snapshot.total_lines,
                         .lines = {},
                         .plain_text = snapshot.plain_text,
                         .cursor = snapshot.cursor,
                         .connected = snapshot.connected};
  // Text already in the snapshot wins; the cells are read only when there is none.
  if (plain.plain_text.empty()) {
    for (std::size_t i = 0; i < snapshot.lines.size(); ++i) {
      // The break goes before each line but the first, so none trails: lines "ab", "" and "c" give
      // "ab\n\nc".
      if (i > 0) plain.plain_text += '\n';
      for (const SnapshotCell& cell : snapshot.lines[i].cells) plain.plain_text += cell.text;
    }
  }
  return plain;
}

}  // namespace brovanthe
