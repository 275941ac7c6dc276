#pragma once

#include <chrono>

#include "base/result.h"
#include "platform/pty_job_control.h"
#include "platform/pty_reader.h"
#include "platform/pty_size.h"
#include "platform/pty_writer.h"
#include "platform/unique_fd.h"

namespace brovanthe::platform {

// A pseudo-terminal pair: the master side, kept here to resize it and to hand
// out readers and writers, and the slave side, until a child takes it.
// Every descriptor is close-on-exec, so no other child inherits this pty.
class Pty {
 public:
  static Result<Pty> open(PtySize size);

  Result<void> resize(PtySize size);
  Result<PtyJobControl> job_control() const;
  // Each has a descriptor of its own, so closing one does not disturb the others.
  Result<PtyReader> clone_reader() const;
  Result<PtyWriter> take_writer(std::chrono::milliseconds stall_limit = PtyWriter::kStallLimit) const;
  // The slave side, for the child to make its terminal. The caller must close
  // it once the child has it: the output ends only when no slave is left open.
  UniqueFd take_slave() { return std::move(slave_); }

 private:
  Pty(UniqueFd master, UniqueFd slave) : master_(std::move(master)), slave_(std::move(slave)) {}

  UniqueFd master_;
  UniqueFd slave_;
};

}  // namespace brovanthe::platform
