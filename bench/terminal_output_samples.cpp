/*
 * Builds synthetic terminal output in memory, each kind from its own fixed seed, so one build
 * gives the same bytes for the same arguments. The generators that take a byte count append whole
 * folders, lines or frames until the text is at least that long, so the result usually runs
 * slightly over. Helpers draw from the caller's random generator, so adding or removing one draw
 * changes all the text after it. Lines end in a bare "\n" until as_pty_delivers converts the
 * finished text.
 */
#include "terminal_output_samples.h"

#include <fmt/format.h>

#include <array>
#include <random>

namespace brovanthe::bench {
namespace {

// The one non-ASCII word stands last, so a pick from the first 5 is pure ASCII and a pick from all
// 6 may not be. Keep that order when adding words.
constexpr std::array<std::string_view, 6> kWords = {"src",     "build",     "render",
                                                    "session", "ptyreader", "résumé"};
constexpr std::array<std::string_view, 5> kExtensions = {".cpp", ".h", ".sh", ".tar.gz", ".png"};
// The index doubles as the kind of entry in append_ls_folder: 1 is a folder, 2 an executable.
constexpr std::array<std::string_view, 5> kNameColours = {"0", "01;34", "01;32", "01;31", "01;35"};
constexpr std::array<std::string_view, 4> kMonths = {"Jan", "Mar", "Jul", "Nov"};

// Gives 0 to count - 1, so `count` must be at least 1. The standard leaves the distribution's
// algorithm open, so another standard library may give other text for the same seed.
int pick(std::mt19937& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

void append_ls_folder(std::string& out, std::mt19937& random, int folder) {
  out += fmt::format("./{}/{}-{}:\ntotal {}\n", kWords[pick(random, 5)], kWords[pick(random, 6)], folder,
                     pick(random, 5000));
  const int entries = 5 + pick(random, 30);
  for (int entry = 0; entry < entries; ++entry) {
    const int kind = pick(random, static_cast<int>(kNameColours.size()));
    const bool folder_entry = kind == 1;
    out += fmt::format("{}rw{}r--r-- {:2} developer staff {:9} {} {:2} {:02}:{:02} \x1b[{}m{}_{}{}\x1b[0m\n",
                       folder_entry ? 'd' : '-', kind == 2 ? 'x' : '-', 1 + pick(random, 9),
                       pick(random, 100'000'000), kMonths[pick(random, 4)], 1 + pick(random, 28),
                       pick(random, 24), pick(random, 60), kNameColours[kind], kWords[pick(random, 6)], entry,
                       folder_entry ? "" : kExtensions[pick(random, 5)]);
  }
  out += '\n';
}

// Places every row with an absolute cursor move and writes no newline, so a frame overwrites the
// previous one without scrolling. Row 1 is the title, the last row the key bar, and the rows
// between hold the fields.
void append_tui_frame(std::string& out, std::mt19937& random, std::size_t columns, std::size_t rows,
                      int frame) {
  out += "\x1b[?25l\x1b[H";
  out += "\x1b[1;44;97m";
  const std::string title = fmt::format(" monitor - frame {} ", frame);
  out += title;
  // The sizes are unsigned: without the test, a title wider than the screen would wrap to a huge
  // padding.
  out += std::string(columns > title.size() ? columns - title.size() : 0, ' ');
  out += "\x1b[0m";
  for (std::size_t row = 2; row < rows; ++row) {
    out += fmt::format("\x1b[{};1H\x1b[38;5;240m│\x1b[0m", row);
    std::size_t column = 1;
    // A field is 13 columns wide and must leave the last column to the border. At 120 columns,
    // fields start at 1, 14 and so on to 105, nine in all, and the loop stops at 118.
    while (column + 12 < columns - 1) {
      const int style = pick(random, 4);
      const std::string field = fmt::format(" {:>8}.{:02} ", pick(random, 100000), pick(random, 100));
      if (style == 0) out += fmt::format("\x1b[38;2;{};{};{}m", pick(random, 256), pick(random, 256), 200);
      if (style == 1) out += fmt::format("\x1b[{}m", 31 + pick(random, 7));
      if (style == 2) out += "\x1b[1;33m";
      out += field;
      if (style != 3) out += "\x1b[0m";
      column += field.size();
    }
    // Erases before the right border is drawn; done afterwards, it could wipe the border.
    out += "\x1b[K";
    out += fmt::format("\x1b[{};{}H\x1b[38;5;240m│\x1b[0m", row, columns);
  }
  out += fmt::format("\x1b[{};1H\x1b[7m F1 Help  F2 Setup  F10 Quit \x1b[0m\x1b[K", rows);
  out += "\x1b[?25h";
}

}  // namespace

std::string ls_listing_output(std::size_t bytes) {
  std::mt19937 random(1);
  std::string out;
  // The slack holds the last folder, which may start just below `bytes`.
  out.reserve(bytes + 4096);
  for (int folder = 0; out.size() < bytes; ++folder) append_ls_folder(out, random, folder);
  return out;
}

std::string plain_listing_output(std::size_t bytes) {
  std::mt19937 random(4);
  std::string out;
  out.reserve(bytes + 256);
  for (int entry = 0; out.size() < bytes; ++entry) {
    out += fmt::format("-rw-r--r-- {:2} developer staff {:9} {} {:2} {:02}:{:02} {}_{}{}\n",
                       1 + pick(random, 9), pick(random, 100'000'000), kMonths[pick(random, 4)],
                       1 + pick(random, 28), pick(random, 24), pick(random, 60), kWords[pick(random, 6)],
                       entry, kExtensions[pick(random, 5)]);
  }
  return out;
}

std::string tui_redraw_output(std::size_t bytes, std::size_t columns, std::size_t rows) {
  std::mt19937 random(2);
  std::string out = "\x1b[?1049h\x1b[2J";
  out.reserve(bytes + 16384);
  for (int frame = 0; out.size() < bytes; ++frame) append_tui_frame(out, random, columns, rows, frame);
  // Comes after the size check, so text appended by the caller, such as an end marker, lands on
  // the normal screen.
  out += "\x1b[?1049l";
  return out;
}

std::string chinese_emoji_output(std::size_t bytes) {
  constexpr std::array<std::string_view, 12> kChineseWords = {
      "终端", "会话", "输出", "渲染", "宽字符", "行", "滚动", "缓冲区", "游戏", "代理", "发布", "测试"};
  constexpr std::array<std::string_view, 8> kEmoji = {"😀", "🚀", "✅", "🔥", "🎮", "📦", "👍", "⚠️"};
  constexpr std::array<std::string_view, 4> kPunctuation = {"，", "。", "：", "！"};
  std::mt19937 random(5);
  std::string out;
  out.reserve(bytes + 1024);
  while (out.size() < bytes) {
    // Counts characters, not bytes or columns: 4 to 150. The last word is written whole, so a line
    // may end slightly past the target.
    const int characters = 4 + pick(random, 147);
    for (int written = 0; written < characters;) {
      // Kinds 0 to 3 have one chance in 20 each; the other 16 give a Chinese word.
      const int kind = pick(random, 20);
      if (kind == 0) {
        out += fmt::format("\x1b[{}m{}\x1b[0m", 31 + pick(random, 7), kEmoji[pick(random, 8)]);
        written += 1;
      } else if (kind == 1) {
        out += kEmoji[pick(random, 8)];
        written += 1;
      } else if (kind == 2) {
        const std::string word = fmt::format(" {}_{} ", kWords[pick(random, 5)], pick(random, 1000));
        out += word;
        // Bytes equal characters here because the pick leaves out the non-ASCII word.
        written += static_cast<int>(word.size());
      } else if (kind == 3) {
        out += kPunctuation[pick(random, 4)];
        written += 1;
      } else {
        const std::string_view word = kChineseWords[pick(random, 12)];
        out += word;
        // Each of these characters takes 3 bytes in UTF-8: 缓冲区 is 9 bytes, so 3 characters.
        written += static_cast<int>(word.size() / 3);
      }
    }
    out += '\n';
  }
  return out;
}

std::string coloured_text_lines(std::size_t line_count, std::size_t columns) {
  std::mt19937 random(3);
  std::string out;
  out.reserve(line_count * (columns + 40));
  for (std::size_t line = 0; line < line_count; ++line) {
    std::size_t column = 0;
    while (column < columns) {
      // Runs are 4 to 15 letters, the last one cut to fit: at column 74 of 80, a run of 12 becomes
      // 6.
      const std::size_t run = std::min<std::size_t>(columns - column, 4 + pick(random, 12));
      out += fmt::format("\x1b[{}m", 31 + pick(random, 7));
      for (std::size_t i = 0; i < run; ++i) out += static_cast<char>('a' + (line + column + i) % 26);
      column += run;
    }
    out += "\x1b[0m\n";
  }
  return out;
}

std::string as_pty_delivers(std::string_view output) {
  std::string out;
  // Room for one added "\r" per 32 bytes; text with shorter lines just makes the string grow.
  out.reserve(output.size() + output.size() / 32);
  for (char c : output) {
    // Does not look at the preceding character, so an existing "\r\n" becomes "\r\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace brovanthe::bench
