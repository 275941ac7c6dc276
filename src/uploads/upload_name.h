#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace brovanthe {

// The character filter of uploaded file names, shared by the gateway's and the relay link's
// uploads: each character (Unicode scalar value of the UTF-8 text) stays when it is an ASCII
// letter, an ASCII digit, "_" or "-", and becomes one "-" otherwise. Case is kept and runs of "-"
// are not merged. A byte that is not part of well-formed UTF-8 also becomes one "-".
std::string sanitize_upload_name(std::string_view text);

// The stem of a stored upload: the sent name up to its last "." (folder separators included),
// filtered, without "-" at either end, in small letters; "image" when nothing is left. Cut to
// 226 characters, so that every name made from it fits a file name's 255 bytes.
std::string upload_stem(std::string_view sent_file_name);

// Whole milliseconds since the Unix epoch; 0 for a clock that reads before it.
std::uint64_t upload_time_stamp(std::chrono::system_clock::time_point now);

// "{stem}-{time}.jpg"; the n-th retry after the name was taken is "{stem}-{time}-{n}.jpg".
std::string upload_file_name(std::string_view stem, std::uint64_t time_stamp, unsigned retry);

}  // namespace brovanthe
