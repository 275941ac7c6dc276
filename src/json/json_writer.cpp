#include "json/json_writer.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace brovanthe {
namespace {

using json = nlohmann::json;

// An array or object being written, and its next item.
struct OpenContainer {
  const json* container;
  json::const_iterator next;
};

// A scalar is written at once; an array or object is opened and left for the caller to fill.
void write_or_open(JsonWriter& out, const json& value, std::vector<OpenContainer>& open) {
  switch (value.type()) {
    case json::value_t::object:
      out.begin_object();
      open.push_back({&value, value.cbegin()});
      return;
    case json::value_t::array:
      out.begin_array();
      open.push_back({&value, value.cbegin()});
      return;
    case json::value_t::string:
      out.string(value.get_ref<const std::string&>());
      return;
    case json::value_t::boolean:
      out.boolean(value.get<bool>());
      return;
    case json::value_t::number_unsigned:
      out.unsigned_integer(value.get<std::uint64_t>());
      return;
    case json::value_t::number_integer:
      out.signed_integer(value.get<std::int64_t>());
      return;
    case json::value_t::number_float:
      out.floating(value.get<double>());
      return;
    case json::value_t::null:
    case json::value_t::binary:
    case json::value_t::discarded:
      out.null();
      return;
  }
}

}  // namespace

// With a stack of its own, not the call stack: a value of any depth is written without
// overflowing it.
void write_json(JsonWriter& out, const json& value) {
  std::vector<OpenContainer> open;
  write_or_open(out, value, open);
  while (!open.empty()) {
    OpenContainer& top = open.back();
    if (top.next == top.container->cend()) {
      if (top.container->is_object()) {
        out.end_object();
      } else {
        out.end_array();
      }
      open.pop_back();
      continue;
    }
    const auto item = top.next++;
    if (top.container->is_object()) out.key(item.key());
    write_or_open(out, *item, open);
  }
}

}  // namespace brovanthe
