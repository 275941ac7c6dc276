#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/launch_settings.h"
#include "base/change_bell.h"
#include "base/result.h"
#include "platform/stop_flag.h"
#include "protocol/session_id.h"
#include "protocol/terminal_views.h"
#include "terminal_core/sessions/create_session_options.h"
#include "terminal_core/sessions/pasted_input.h"
#include "terminal_core/views/session_reply_cache.h"

namespace brovanthe {

class TerminalSession;

// Every terminal session of the process. Copies are cheap and share the
// sessions; the process's one workspace (SharedWorkspace) holds the registry
// and the row of its windows. Every operation may run on any thread.
//
// Lock order: the close-all lock, then the session map's lock, then any lock
// of a session. Session methods run after the map's lock is released, on a
// shared handle taken under it, so one session blocked in a write never
// stalls the others.
class TerminalRegistry {
 public:
  // Each session holds two threads and several descriptors, so what one
  // client can make the process hold is bounded.
  static constexpr std::size_t kSessionLimit = 256;

  // Agents start with what they take of `settings` (PATH and the account
  // service): without them, with only their own folders on PATH. Once
  // `program_closing` is raised (it outlives the sessions), input waiting for a
  // program to read it is abandoned; none: only the writer's stall limit ends it.
  explicit TerminalRegistry(std::string default_shell, std::size_t session_limit = kSessionLimit,
                            agents::LaunchSettings settings = {},
                            const platform::StopFlag* program_closing = nullptr);

  // Returns once the session is listed and its first snapshot exists. Refused,
  // before anything starts, while `session_limit` sessions are open.
  Result<SessionInfo> create_session(const CreateSessionOptions& options);
  // Waits until the bytes are written (up to the pty writer's stall limit).
  Result<void> write_input(const SessionId& id, std::string_view bytes);
  // Queues the bytes behind the session's earlier input and returns at once;
  // `done` gets the outcome, exactly once (at once for an unknown session).
  // A paste is marked as one when the program asked (TerminalSession::submit_input).
  void submit_input(const SessionId& id, std::string bytes, InputKind kind,
                    std::function<void(Result<void>)> done);
  // The window (neither field given: the cached snapshot) written by `form`,
  // rendered and written once for every asker until the session changes.
  std::optional<ReplyBytes> snapshot_reply(const SessionId& id, const ReplyWindow& window,
                                           ReplyWriter form) const;
  // The same with the view the bytes were written from.
  std::optional<RenderedReply> rendered_reply(const SessionId& id, const ReplyWindow& window,
                                              ReplyWriter form) const;
  // The changes from `base` to `now`, views rendered_reply gave, written by
  // `form` once for every client that holds the same base: what a watcher
  // pushes after its first view. Null when nothing changed, or for an unknown
  // session.
  ReplyBytes changes_reply(const SessionId& id, const std::shared_ptr<const TerminalSnapshot>& base,
                           const std::shared_ptr<const TerminalSnapshot>& now, ChangesWriter form) const;
  // Calls `listener` after each change a cached window could show (output,
  // a resize, a rename, the program's end), on the changing thread; it must
  // only note the change. Nothing for an unknown session.
  std::optional<ChangeBell::Listening> listen_for_changes(const SessionId& id,
                                                          ChangeBell::Listener listener) const;
  // The view behind such replies, for a reply made from part of it; null
  // for an unknown session.
  std::shared_ptr<const TerminalSnapshot> shared_snapshot(const SessionId& id,
                                                          const ReplyWindow& window) const;
  // The budget that every session's views, replies and changes share, which the watches'
  // bases count against too.
  std::shared_ptr<ViewCacheBudget> view_budget() const;
  std::optional<SessionInfo> session_info(const SessionId& id) const;
  // Never waits on a session's emulator.
  std::vector<SessionInfo> list_sessions() const;
  // The same without each session's `output`, which may have to be drawn
  // first, for readers of the other fields.
  std::vector<SessionInfo> list_session_fields() const;
  // Moves whenever list_sessions() could answer differently: a session added
  // or closed, or a change to any session's fields. Read it before the list.
  struct ListStamp {
    std::uint64_t membership = 0;
    std::uint64_t generations = 0;

    bool operator==(const ListStamp&) const = default;
  };
  ListStamp list_stamp() const;
  Result<void> resize_session(const SessionId& id, std::uint64_t columns, std::uint64_t rows);
  Result<SessionInfo> rename_session(const SessionId& id, std::string_view title);
  // Hangs the session up and ends it after a grace period (or sooner, once
  // its child has ended); blocks the calling thread meanwhile.
  Result<void> close_session(const SessionId& id);
  // For program shutdown: closes every session, hanging them all up first so
  // that they share one grace period. Returns the first failure, after
  // closing the others. A call made while another runs waits for it, so it
  // too returns only once every session has ended. Meanwhile no session
  // starts ("every session is being ended"), and one that was starting is
  // ended before this returns.
  Result<void> close_all_sessions();

 private:
  struct Shared;

  std::shared_ptr<TerminalSession> find(const SessionId& id) const;
  // Every session as the map holds it now.
  std::vector<std::shared_ptr<TerminalSession>> all_sessions() const;
  Result<std::shared_ptr<TerminalSession>> find_or_error(const SessionId& id) const;

  std::string default_shell_;
  std::size_t session_limit_;
  // Shared by the copies, as cheap to copy as the rest.
  std::shared_ptr<const agents::LaunchSettings> settings_;
  const platform::StopFlag* program_closing_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace brovanthe
