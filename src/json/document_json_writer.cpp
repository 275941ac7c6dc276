/*
 * Turns a stream of writer calls into an nlohmann::json tree. Values pass through State::place,
 * which puts them at the root, under the pending key or at the end of the innermost open array.
 * Opening a container also pushes its address on a stack that the matching end call pops, so begin
 * and end calls must balance.
 */
#include "json/document_json_writer.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "json/compact_json_writer.h"

namespace brovanthe {

struct DocumentJsonWriter::State {
  nlohmann::json root;
  // The open containers, innermost last; they point into `root`, whose nodes do not move while a
  // container stays open because only its innermost container is written to.
  std::vector<nlohmann::json*> open;
  std::string pending_key;

  nlohmann::json& place(nlohmann::json value) {
    if (open.empty()) {
      root = std::move(value);
      return root;
    }
    nlohmann::json& container = *open.back();
    // The key stays set after use, so a second value without a new key() replaces the first.
    if (container.is_object()) return container[pending_key] = std::move(value);
    container.push_back(std::move(value));
    return container.back();
  }
};

DocumentJsonWriter::DocumentJsonWriter() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
DocumentJsonWriter::~DocumentJsonWriter() = default;

void DocumentJsonWriter::begin_object() { state_->open.push_back(&state_->place(nlohmann::json::object())); }
void DocumentJsonWriter::end_object() { state_->open.pop_back(); }
void DocumentJsonWriter::begin_array() { state_->open.push_back(&state_->place(nlohmann::json::array())); }
void DocumentJsonWriter::end_array() { state_->open.pop_back(); }
void DocumentJsonWriter::key(std::string_view name) { state_->pending_key.assign(name); }
void DocumentJsonWriter::string(std::string_view text) { state_->place(std::string(text)); }
void DocumentJsonWriter::unsigned_integer(std::uint64_t value) { state_->place(value); }
void DocumentJsonWriter::signed_integer(std::int64_t value) { state_->place(value); }
void DocumentJsonWriter::floating(double value) { state_->place(value); }
void DocumentJsonWriter::boolean(bool value) { state_->place(value); }
void DocumentJsonWriter::null() { state_->place(nullptr); }

nlohmann::json DocumentJsonWriter::take_document() {
  nlohmann::json document = std::move(state_->root);
  // A fresh State also drops a leftover key and the stack of pointers into the old root.
  state_ = std::make_unique<State>();
  return document;
}

std::string to_compact_text(const nlohmann::json& document) {
  std::string text;
  CompactJsonWriter writer(text);
  write_json(writer, document);
  return text;
}

}  // namespace brovanthe
