/*
 * Flattens an error and its chain of causes into text, outermost first and numbered from 0: A
 * caused by B caused by C lists B as 0, C as 1.
 */
#include "app/program/fatal_error_text.h"

namespace brovanthe {

std::string fatal_error_text(const Error& error) {
  std::string text = "Error: " + error.message() + "\n";
  if (error.cause() == nullptr) return text;
  text += "\nCaused by:\n";
  int number = 0;
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    text += "    " + std::to_string(number++) + ": " + cause->message() + "\n";
  }
  return text;
}

}  // namespace brovanthe
