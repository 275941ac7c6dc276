#pragma once

#include <string>
#include <string_view>

namespace brovanthe {

// The farthest back a compressed message refers: the smallest window a
// permessage-deflate peer may ask the server to keep (9 bits).
inline constexpr std::size_t kMessageDeflateWindow = 512;

// A whole message as a permessage-deflate payload: raw deflate in one block of
// the fixed Huffman codes, ending in a sync flush whose last four bytes are
// left off, as the extension sends it. It refers to nothing before the message
// and nothing farther back than kMessageDeflateWindow, so the same bytes suit
// every peer that agreed on the extension, whatever window it asked for.
//
// Made for speed over size: a snapshot's JSON repeats one cell object over and
// over, which the match at the last distance finds at once; a small hash table
// finds the rest. It runs several times faster than zlib's fastest level on
// such text, for a size close to that of zlib with a 4 KiB window.
std::string deflate_message(std::string_view text);

}  // namespace brovanthe
