/*
 * Compresses pixels with TurboJPEG and returns the file's bytes in a string. The library's handle
 * and output buffer each get a smart pointer with the matching release function.
 */
#include "app/window_host/jpeg_encoder.h"

#include <turbojpeg.h>

#include <memory>

namespace brovanthe {
namespace {

struct CompressorCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct JpegBufferFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// JPEG's own limit on a side.
constexpr std::uint32_t kLargestSide = 65535;

}  // namespace

Result<std::string> encode_jpeg_from_rgba(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
                                          int quality) {
  if (width == 0 || height == 0) return Error("image has no pixels");
  // This limit also keeps both casts to int below in range.
  if (width > kLargestSide || height > kLargestSide) return Error("image exceeds the JPEG size limit");
  std::unique_ptr<void, CompressorCloser> compressor(tjInitCompress());
  if (!compressor) return Error(tjGetErrorStr2(nullptr));
  // A null buffer makes the library allocate one itself.
  unsigned char* output = nullptr;
  unsigned long size = 0;
  // The pitch of 0 means tightly packed rows.
  const int status = tjCompress2(compressor.get(), rgba, static_cast<int>(width), 0, static_cast<int>(height),
                                 TJPF_RGBX, &output, &size, TJSAMP_420, quality, 0);
  // Owned before the status is looked at, so a failed call's buffer is freed too.
  std::unique_ptr<unsigned char, JpegBufferFree> owned(output);
  if (status != 0) return Error(tjGetErrorStr2(compressor.get()));
  return std::string(reinterpret_cast<const char*>(owned.get()), size);
}

}  // namespace brovanthe
