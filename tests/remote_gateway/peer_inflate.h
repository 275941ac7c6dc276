#pragma once

#include <boost/beast/zlib/inflate_stream.hpp>
#include <stdexcept>
#include <string>

namespace brovanthe::test_support {

// What a peer that asked for the smallest window reads of a permessage-deflate
// payload: the payload with the sync flush's four bytes put back, inflated
// with a 512-byte window. Read a byte at a time, so that the window holds all
// there is to refer to and a reference from farther back is refused.
inline std::string inflate_as_peer(std::string payload) {
  namespace zlib = boost::beast::zlib;
  payload.append("\x00\x00\xff\xff", 4);
  zlib::inflate_stream inflater;
  inflater.reset(9);
  zlib::z_params params;
  params.next_in = payload.data();
  params.avail_in = payload.size();
  std::string text;
  for (char byte;;) {
    params.next_out = &byte;
    params.avail_out = 1;
    boost::system::error_code error;
    inflater.write(params, zlib::Flush::sync, error);
    if (error && error != zlib::error::need_buffers) throw std::runtime_error(error.message());
    if (params.avail_out != 0) break;
    text += byte;
  }
  if (params.avail_in != 0) throw std::runtime_error("input left over");
  return text;
}

}  // namespace brovanthe::test_support
