#include "platform/pty.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

namespace brovanthe::platform {
namespace {

Result<void> set_window_size(int master, PtySize size) {
  winsize window{};
  window.ws_col = size.columns;
  window.ws_row = size.rows;
  if (::ioctl(master, TIOCSWINSZ, &window) != 0) return system_error(errno);
  return Ok{};
}

// The emulator reads UTF-8; with IUTF8 the line discipline erases whole
// characters, not single bytes, when the child edits a line. Backspace
// arrives as DEL, as from xterm, so DEL is the erase character whatever the
// system's default.
Result<void> set_line_modes(int slave) {
  termios modes{};
  if (::tcgetattr(slave, &modes) != 0) return system_error(errno);
  modes.c_iflag |= IUTF8;
  modes.c_cc[VERASE] = 0x7f;
  if (::tcsetattr(slave, TCSANOW, &modes) != 0) return system_error(errno);
  return Ok{};
}

}  // namespace

Result<Pty> Pty::open(PtySize size) {
  UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!master.valid()) return system_error(errno).context("cannot open /dev/ptmx");
  // Non-blocking, and so are the reader and the writer, which share this open
  // file description: the reader drains waiting output by plain reads and
  // polls only when it means to wait; a child that stops reading cannot hold
  // the writer for good.
  const int flags = ::fcntl(master.get(), F_GETFL);
  if (flags < 0 || ::fcntl(master.get(), F_SETFL, flags | O_NONBLOCK) < 0) {
    return system_error(errno).context("cannot make the pty non-blocking");
  }
  if (::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) {
    return system_error(errno).context("cannot unlock the pty");
  }
  std::array<char, PATH_MAX> slave_name{};
  if (int failure = ::ptsname_r(master.get(), slave_name.data(), slave_name.size()); failure != 0) {
    return system_error(failure).context("cannot name the pty's slave side");
  }
  UniqueFd slave(::open(slave_name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!slave.valid()) return system_error(errno).context("cannot open the pty's slave side");
  if (auto marked = set_line_modes(slave.get()); !marked) {
    return std::move(marked).error().context("cannot set the pty's modes");
  }
  if (auto sized = set_window_size(master.get(), size); !sized) {
    return std::move(sized).error().context("cannot size the pty");
  }
  return Pty(std::move(master), std::move(slave));
}

Result<void> Pty::resize(PtySize size) { return set_window_size(master_.get(), size); }

Result<PtyJobControl> Pty::job_control() const { return pty_job_control(master_.get()); }

Result<PtyReader> Pty::clone_reader() const {
  auto fd = master_.duplicate();
  if (!fd) return std::move(fd).error();
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop.valid()) return system_error(errno);
  return PtyReader(std::move(fd).value(), std::move(stop));
}

Result<PtyWriter> Pty::take_writer(std::chrono::milliseconds stall_limit) const {
  auto fd = master_.duplicate();
  if (!fd) return std::move(fd).error();
  return PtyWriter(std::move(fd).value(), stall_limit);
}

}  // namespace brovanthe::platform
