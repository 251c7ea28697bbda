// GIF through giflib: the first frame, drawn on its logical screen as RGBA. What the frame does
// not cover, and its transparent colour, stay transparent.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "logo/image_formats.hpp"

namespace lv::logo::formats {

namespace {

struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t count = std::min(static_cast<std::size_t>(std::max(length, 0)), source->size - source->position);
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

std::unexpected<Error> failed(int error) {
  const char* text = GifErrorString(error);
  return decoding_failed("GIF", text != nullptr ? text : "unknown error");
}

// The transparent colour index that a graphic control extension sets, or -1.
bool read_extension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control{};
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
  }
  while (block != nullptr)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// Rows of an interlaced frame arrive in four passes.
std::vector<int> row_order(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int starts[] = {0, 4, 2, 1};
  constexpr int steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
  return rows;
}

bool draw_frame(GifFileType* gif, int transparent, std::vector<std::uint8_t>& canvas) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  const auto screen_width = static_cast<std::size_t>(gif->SWidth);
  const auto screen_height = static_cast<std::size_t>(gif->SHeight);
  std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.Width, 0)));
  for (const int row : row_order(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    const auto y = static_cast<std::size_t>(frame.Top + row);
    if (y >= screen_height || colours == nullptr) continue;
    for (std::size_t x = 0; x < line.size(); ++x) {
      const std::size_t screen_x = static_cast<std::size_t>(frame.Left) + x;
      const int index = line[x];
      if (screen_x >= screen_width || index == transparent || index >= colours->ColorCount) continue;
      const GifColorType colour = colours->Colors[index];
      std::uint8_t* pixel = canvas.data() + (y * screen_width + screen_x) * 4;
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 255;
    }
  }
  return true;
}

}  // namespace

Result<void> decode_gif(std::span<const std::uint8_t> data, RowSink& sink) {
  GifSource source{data.data(), data.size(), 0};
  int error = 0;
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_bytes, &error));
  if (!gif) return failed(error);
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return decoding_failed("GIF", "the logical screen is empty");

  const auto width = static_cast<std::uint32_t>(gif->SWidth);
  const auto height = static_cast<std::uint32_t>(gif->SHeight);
  const auto total = pixel_bytes_within_limit(width, height, 4);
  if (!total) return memory_limit_exceeded();

  std::vector<std::uint8_t> canvas(*total, 0);
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failed(gif->Error);
    if (record == EXTENSION_RECORD_TYPE) {
      if (!read_extension(gif.get(), transparent)) return failed(gif->Error);
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (!draw_frame(gif.get(), transparent, canvas)) return failed(gif->Error);
      hand_over(canvas.data(), {width, height, ColourType::rgba, 8}, sink);
      return {};
    } else if (record == TERMINATE_RECORD_TYPE) {
      return decoding_failed("GIF", "the file holds no image");
    }
  }
}

}  // namespace lv::logo::formats
