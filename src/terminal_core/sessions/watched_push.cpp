#include "terminal_core/sessions/watched_push.h"

#include <memory>
#include <optional>

namespace brovanthe {

ReplyBytes watched_push(PushSchedule& schedule, const TerminalRegistry& registry, const PushKey& key,
                        const RenderedReply& rendered, const PushWriters& writers,
                        PushSchedule::TimePoint at) {
  const auto sent = schedule.sent(key);
  RenderedPush sizes;
  sizes.whole_bytes = rendered.bytes->size();
  ReplyBytes part;
  if (sent) {
    part = registry.changes_reply(key.session, sent, rendered.view, writers.changes);
    if (!part) {
      sizes.unchanged = true;
      // Only an answer tells of no changes: rare, so written for its asker alone.
      if (schedule.asked(key)) part = std::make_shared<const std::string>(writers.unchanged(*rendered.view));
    } else if (part->empty()) {
      // Every line changed: the whole view says the same.
      part.reset();
    }
    if (part) sizes.changes_bytes = part->size();
  }
  switch (schedule.choose(key, rendered.view, sizes, at)) {
    case PushForm::nothing:
      return nullptr;
    case PushForm::whole:
      return rendered.bytes;
    case PushForm::changes:
      return part;
  }
  return nullptr;
}

}  // namespace brovanthe
