#include "terminal_core/sessions/terminal_registry.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "agents/agent_launch.h"
#include "base/utf8_text.h"
#include "platform/child_process.h"
#include "platform/pty.h"
#include "protocol/session_id.h"
#include "terminal_core/sessions/pty_reader_loop.h"
#include "terminal_core/sessions/session_folder.h"
#include "terminal_core/sessions/shell_launch.h"
#include "terminal_core/sessions/terminal_session.h"

namespace brovanthe {
namespace {

constexpr platform::PtySize kInitialSize{120, 32};
constexpr const char* kSessionsBeingEnded = "every session is being ended";

Error unknown_session(const SessionId& id) { return Error("session " + id.to_string() + " not found"); }

LaunchSpec launch_spec_for(const CreateSessionOptions& options, const std::optional<std::string>& resume_id,
                           std::string_view default_shell, const agents::LaunchSettings& settings) {
  if (options.target == TerminalTarget::Shell) return shell_launch_spec(default_shell);
  return agents::agent_launch_spec(options.target, resume_id, agents::agent_default_flags(options.target),
                                   settings);
}

std::string session_title(const CreateSessionOptions& options) {
  if (options.title && !trim_white_space(*options.title).empty()) return *options.title;
  return std::string(target_value_name(options.target));
}

std::string command_text(const LaunchSpec& launch_spec) {
  std::string text = launch_spec.program;
  for (const auto& argument : launch_spec.args) {
    text += ' ';
    text += argument;
  }
  return text;
}

// A notice's lines as a terminal shows them: each line feed also returns to the first column.
std::string terminal_lines(std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

// Paths are bytes on Linux; the views carry text.
std::string path_text(const std::filesystem::path& path) { return to_valid_utf8(path.native()); }

// What a reply's window is made from, and the generation it is kept under.
// A window the cached render holds is cut from it: that spares the
// emulator's lock, which the session's output waits for, and the drawing; it
// changes only when that render does. Any other window is drawn now.
struct WindowSource {
  std::uint64_t generation;
  std::function<TerminalSnapshot()> render;
};

// The generation is read here, before the render runs.
WindowSource window_source(const SessionViews& views, const ReplyWindow& window) {
  if (!SessionViews::is_cached_window(window.start_line, window.line_count)) {
    return {views.generation(),
            [&views, window] { return views.render(window.start_line, window.line_count); }};
  }
  return {views.cached_generation(), [&views, window] {
            if (!window.line_count) return views.cached_snapshot();
            if (auto tail = views.cached_tail(*window.line_count)) return std::move(*tail);
            return views.render(window.start_line, window.line_count);
          }};
}

struct StartedSession {
  SessionInfo info;
  std::shared_ptr<TerminalSession> session;
};

// The reader thread holds its session weakly: dropping the session must still
// kill its child, which is what ends the output.
void read_session_output(platform::PtyReader reader, std::shared_ptr<SessionViews> views,
                         SessionInputQueue::ReplySender replies, std::weak_ptr<TerminalSession> session) {
  pty_reader_loop(std::move(reader), std::move(views), std::move(replies));
  if (auto owner = session.lock()) owner->end_after_output();
}

Result<StartedSession> start_session(const CreateSessionOptions& options, std::string_view default_shell,
                                     const agents::LaunchSettings& settings,
                                     const platform::StopFlag* program_closing,
                                     std::shared_ptr<ViewCacheBudget> budget) {
  auto pty = platform::Pty::open(kInitialSize);
  if (!pty) return std::move(pty).error().context("failed to open pty");
  auto folder = resolve_session_folder(options.cwd);
  if (!folder) return std::move(folder).error();

  const auto resume_id = agents::resumed_conversation_id(options.target, options.resume_session_id);
  const LaunchSpec launch_spec = launch_spec_for(options, resume_id, default_shell, settings);
  SessionInfo info{
      .id = random_session_id(),
      .title = session_title(options),
      .target = options.target,
      .cwd = path_text(*folder),
      .command = command_text(launch_spec),
      .transport = SessionTransport::pty,
      .output = {},
      .connected = true,
      .resume_id = resume_id.value_or(""),
  };

  // From here on a failure drops the child, which kills and reaps it.
  auto child = platform::ChildProcess::spawn(launch_spec, *folder, pty->take_slave());
  if (!child)
    return std::move(child).error().context("failed to spawn command `" + launch_spec.program + "`");
  auto reader = pty->clone_reader();
  if (!reader) return std::move(reader).error().context("failed to clone pty reader");
  auto writer = pty->take_writer();
  if (!writer) return std::move(writer).error().context("failed to acquire pty writer");
  auto input = SessionInputQueue::start(std::move(*writer), program_closing);
  if (!input) return std::move(input).error();
  auto reader_stop = reader->stop_handle();
  if (!reader_stop) return std::move(reader_stop).error().context("failed to clone pty reader");

  auto views =
      std::make_shared<SessionViews>(TerminalEmulator(kInitialSize.columns, kInitialSize.rows), info);
  if (!options.notice.empty()) (void)views->feed(terminal_lines(options.notice));
  views->refresh();
  auto replies = input->reply_sender();
  auto session =
      std::make_shared<TerminalSession>(views, std::move(*pty), std::move(*input), std::move(*child),
                                        std::move(*reader_stop), std::move(budget));
  try {
    std::thread(read_session_output, std::move(*reader), std::move(views), std::move(replies),
                std::weak_ptr(session))
        .detach();
  } catch (const std::system_error& error) {
    return Error("failed to start pty reader", Error(error.what()));
  }
  return StartedSession{std::move(info), std::move(session)};
}

}  // namespace

struct TerminalRegistry::Shared {
  mutable std::shared_mutex map_lock;
  std::unordered_map<SessionId, std::shared_ptr<TerminalSession>> sessions;
  // Counts the sessions added to and removed from the map (under map_lock).
  std::uint64_t membership = 0;
  // Sessions being started, counted against the limit with the listed ones
  // (under map_lock), so creations at once cannot pass it together.
  std::size_t starting = 0;
  // Held for the whole of close_all_sessions(): a second call returns only once the sessions that
  // the first took have ended, not at once with nothing left to close.
  std::mutex closing_all;
  // While close_all_sessions() runs (under map_lock), no session starts, and one that was starting
  // is ended by its own start; the close waits for `starting` to reach 0 (`started`).
  int closing_all_runs = 0;
  std::condition_variable_any started;
  // What every session's replies keep, under one limit.
  const std::shared_ptr<ViewCacheBudget> budget = std::make_shared<ViewCacheBudget>();
};

TerminalRegistry::TerminalRegistry(std::string default_shell, std::size_t session_limit,
                                   agents::LaunchSettings settings, const platform::StopFlag* program_closing)
    : default_shell_(std::move(default_shell)),
      session_limit_(session_limit),
      settings_(std::make_shared<const agents::LaunchSettings>(std::move(settings))),
      program_closing_(program_closing),
      shared_(std::make_shared<Shared>()) {}

Result<SessionInfo> TerminalRegistry::create_session(const CreateSessionOptions& options) {
  {
    std::unique_lock lock(shared_->map_lock);
    if (shared_->closing_all_runs > 0) return Error(kSessionsBeingEnded);
    if (shared_->sessions.size() + shared_->starting >= session_limit_) {
      return Error("too many sessions (" + std::to_string(session_limit_) + ")");
    }
    ++shared_->starting;
  }
  auto started = start_session(options, default_shell_, *settings_, program_closing_, shared_->budget);
  std::unique_lock lock(shared_->map_lock);
  // Ends a session that started while every session was being ended, before the close of all
  // counts this start as done: it must not outlive the close.
  const auto done_starting = [&] {
    --shared_->starting;
    shared_->started.notify_all();
  };
  if (!started) {
    done_starting();
    return std::move(started).error();
  }
  if (shared_->closing_all_runs > 0) {
    lock.unlock();
    started->session->hang_up();
    (void)started->session->end(std::chrono::steady_clock::now() + TerminalSession::kHangUpGrace);
    lock.lock();
    done_starting();
    return Error(kSessionsBeingEnded);
  }
  shared_->sessions.insert_or_assign(started->info.id, std::move(started->session));
  ++shared_->membership;
  done_starting();
  return std::move(started->info);
}

std::shared_ptr<TerminalSession> TerminalRegistry::find(const SessionId& id) const {
  std::shared_lock lock(shared_->map_lock);
  auto found = shared_->sessions.find(id);
  return found == shared_->sessions.end() ? nullptr : found->second;
}

Result<std::shared_ptr<TerminalSession>> TerminalRegistry::find_or_error(const SessionId& id) const {
  auto session = find(id);
  if (!session) return unknown_session(id);
  return session;
}

Result<void> TerminalRegistry::write_input(const SessionId& id, std::string_view bytes) {
  auto session = find_or_error(id);
  if (!session) return std::move(session).error();
  return (*session)->write_input(bytes);
}

void TerminalRegistry::submit_input(const SessionId& id, std::string bytes, InputKind kind,
                                    std::function<void(Result<void>)> done) {
  auto session = find_or_error(id);
  if (!session) return done(std::move(session).error());
  (*session)->submit_input(std::move(bytes), kind, std::move(done));
}

std::optional<ReplyBytes> TerminalRegistry::snapshot_reply(const SessionId& id, const ReplyWindow& window,
                                                           ReplyWriter form) const {
  auto session = find(id);
  if (!session) return std::nullopt;
  const WindowSource source = window_source(session->views(), window);
  return session->replies().reply(source.generation, window, form, source.render);
}

std::optional<RenderedReply> TerminalRegistry::rendered_reply(const SessionId& id, const ReplyWindow& window,
                                                              ReplyWriter form) const {
  auto session = find(id);
  if (!session) return std::nullopt;
  const WindowSource source = window_source(session->views(), window);
  return session->replies().rendered_reply(source.generation, window, form, source.render);
}

ReplyBytes TerminalRegistry::changes_reply(const SessionId& id,
                                           const std::shared_ptr<const TerminalSnapshot>& base,
                                           const std::shared_ptr<const TerminalSnapshot>& now,
                                           ChangesWriter form) const {
  auto session = find(id);
  if (!session) return nullptr;
  return session->replies().changes_reply(base, now, form);
}

std::optional<ChangeBell::Listening> TerminalRegistry::listen_for_changes(
    const SessionId& id, ChangeBell::Listener listener) const {
  auto session = find(id);
  if (!session) return std::nullopt;
  return session->views().listen_for_changes(std::move(listener));
}

std::shared_ptr<const TerminalSnapshot> TerminalRegistry::shared_snapshot(const SessionId& id,
                                                                          const ReplyWindow& window) const {
  auto session = find(id);
  if (!session) return nullptr;
  const WindowSource source = window_source(session->views(), window);
  return session->replies().snapshot(source.generation, window, source.render);
}

std::shared_ptr<ViewCacheBudget> TerminalRegistry::view_budget() const { return shared_->budget; }

std::optional<SessionInfo> TerminalRegistry::session_info(const SessionId& id) const {
  auto session = find(id);
  if (!session) return std::nullopt;
  return session->views().info();
}

std::vector<std::shared_ptr<TerminalSession>> TerminalRegistry::all_sessions() const {
  std::shared_lock lock(shared_->map_lock);
  std::vector<std::shared_ptr<TerminalSession>> sessions;
  sessions.reserve(shared_->sessions.size());
  for (const auto& [id, session] : shared_->sessions) sessions.push_back(session);
  return sessions;
}

std::vector<SessionInfo> TerminalRegistry::list_sessions() const {
  // Outside the map's lock: a session's output text may have to be drawn first.
  std::vector<SessionInfo> infos;
  for (const auto& session : all_sessions()) infos.push_back(session->views().info());
  return infos;
}

std::vector<SessionInfo> TerminalRegistry::list_session_fields() const {
  std::vector<SessionInfo> infos;
  for (const auto& session : all_sessions()) infos.push_back(session->views().fields());
  return infos;
}

TerminalRegistry::ListStamp TerminalRegistry::list_stamp() const {
  std::shared_lock lock(shared_->map_lock);
  // A session's fields change with its cached render (its `output` is that
  // render's text), a rename or a disconnect, each counted by the cached
  // generation; generations only grow, so their sum moves with any one of them.
  ListStamp stamp{.membership = shared_->membership};
  for (const auto& [id, session] : shared_->sessions)
    stamp.generations += session->views().cached_generation();
  return stamp;
}

Result<void> TerminalRegistry::resize_session(const SessionId& id, std::uint64_t columns,
                                              std::uint64_t rows) {
  auto session = find_or_error(id);
  if (!session) return std::move(session).error();
  return (*session)->resize(columns, rows);
}

Result<SessionInfo> TerminalRegistry::rename_session(const SessionId& id, std::string_view title) {
  auto session = find_or_error(id);
  if (!session) return std::move(session).error();
  std::string trimmed(trim_white_space(title));
  return (*session)->views().rename(trimmed.empty() ? "untitled" : trimmed);
}

Result<void> TerminalRegistry::close_session(const SessionId& id) {
  std::shared_ptr<TerminalSession> removed;
  {
    std::unique_lock lock(shared_->map_lock);
    auto found = shared_->sessions.find(id);
    if (found == shared_->sessions.end()) return unknown_session(id);
    removed = std::move(found->second);
    shared_->sessions.erase(found);
    ++shared_->membership;
  }
  return removed->terminate();
}

Result<void> TerminalRegistry::close_all_sessions() {
  const std::lock_guard closing_all(shared_->closing_all);
  std::unordered_map<SessionId, std::shared_ptr<TerminalSession>> closing;
  {
    std::unique_lock map_lock(shared_->map_lock);
    ++shared_->closing_all_runs;
    closing.swap(shared_->sessions);
    ++shared_->membership;
  }
  std::vector<std::shared_ptr<TerminalSession>> ending;
  ending.reserve(closing.size());
  for (auto& [id, session] : closing) {
    session->hang_up();
    ending.push_back(session);
  }
  Result<void> outcome =
      TerminalSession::end_all(ending, std::chrono::steady_clock::now() + TerminalSession::kHangUpGrace);
  std::unique_lock map_lock(shared_->map_lock);
  shared_->started.wait(map_lock, [this] { return shared_->starting == 0; });
  --shared_->closing_all_runs;
  return outcome;
}

}  // namespace brovanthe
