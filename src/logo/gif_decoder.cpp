// GIF through giflib: the first frame, drawn on its logical screen as RGBA. What the frame does
// not cover stays transparent black; its transparent colour is transparent too.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logo/decode_time.hpp"
#include "logo/image_formats.hpp"
#include "logo/memory_budget.hpp"

namespace lv::logo::formats {

namespace {

struct GifSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

// Reading is charged to the time bound: clear codes and empty blocks are work that makes no pixel.
// Once the time is up nothing more is read, and giflib fails.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (!spend_decode_time(static_cast<std::size_t>(std::max(length, 0)))) return 0;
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

// The image descriptor that starts at `at` (after its separator) is followed by the frame's colour
// table and the LZW minimum code size, which can be 2 to 8 bits for colour indexes of a byte at
// most. giflib refuses a larger one as a failed read; this names the real fault.
std::optional<int> oversized_code_size(std::span<const std::uint8_t> data, std::size_t at) {
  constexpr std::size_t descriptor_bytes = 9;
  if (data.size() <= at + descriptor_bytes - 1) return std::nullopt;
  const std::uint8_t packed = data[at + descriptor_bytes - 1];
  const std::size_t table_bytes = (packed & 0x80U) != 0 ? 3 * (std::size_t{2} << (packed & 0x07U)) : 0;
  const std::size_t code_size_at = at + descriptor_bytes + table_bytes;
  if (code_size_at >= data.size() || data[code_size_at] <= 8) return std::nullopt;
  return data[code_size_at];
}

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

// The frame's rows in the order they arrive: top to bottom, or in four passes when interlaced.
class RowOrder {
 public:
  RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}

  // The frame row of the next line, or -1 after the last.
  int next() {
    static constexpr int starts[] = {0, 4, 2, 1};
    static constexpr int steps[] = {8, 8, 4, 2};
    if (!interlaced_) return row_ < height_ ? row_++ : -1;
    while (pass_ < 4 && row_ >= height_)
      if (++pass_ < 4) row_ = starts[pass_];
    if (pass_ == 4) return -1;
    const int row = row_;
    row_ += steps[pass_];
    return row;
  }

 private:
  int height_;
  bool interlaced_;
  int pass_ = 0;
  int row_ = 0;
};

struct Screen {
  std::size_t width;
  std::size_t height;
  std::uint8_t* canvas;  // RGBA, fully transparent where the frame does not draw
};

// Draws the first frame's lines that lie on the screen, and decodes no line after the last of
// them: a frame far larger than its screen costs only its lines up to the screen's bottom edge
// (in interlaced order, the lines up to the last one on the screen). The transparent colour keeps
// its palette colour with alpha 0, as in a PNG with tRNS.
bool draw_frame(GifFileType* gif, int transparent, const Screen& screen, std::vector<GifPixelType>& line) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  const auto top = static_cast<std::size_t>(frame.Top);
  const auto left = static_cast<std::size_t>(frame.Left);
  std::size_t rows_on_screen = top < screen.height ? std::min(static_cast<std::size_t>(frame.Height), screen.height - top) : 0;
  RowOrder order(frame.Height, frame.Interlace);
  for (int row = order.next(); rows_on_screen > 0 && row >= 0; row = order.next()) {
    charge_decode_time(row_work(line.size()));
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    const std::size_t y = top + static_cast<std::size_t>(row);
    if (y >= screen.height) continue;
    --rows_on_screen;
    if (colours == nullptr) continue;
    for (std::size_t x = 0; x < line.size() && left + x < screen.width; ++x) {
      const int index = line[x];
      if (index >= colours->ColorCount) continue;
      const GifColorType colour = colours->Colors[index];
      std::uint8_t* pixel = screen.canvas + (y * screen.width + left + x) * 4;
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = index == transparent ? 0 : 255;
    }
  }
  return true;
}

}  // namespace

// giflib is used line by line (never DGifSlurp), so what it allocates does not grow with the
// image: the file structure, colour maps and the frame descriptor. What does grow is ours: the
// screen's canvas (the decoded image) and one line of the frame. A frame whose declared area, a
// byte a pixel, is more than the budget has left is refused: a decoder that holds frames whole
// could not take it, and going through its lines would take as much work.
Result<void> decode_gif(std::span<const std::uint8_t> data, RowSink& sink, MemoryBudget& budget) {
  GifSource source{data.data(), data.size(), 0};
  int error = 0;
  const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_bytes, &error));
  if (!gif) return failed(error);
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return decoding_failed("GIF", "the logical screen is empty");

  const auto width = static_cast<std::uint32_t>(gif->SWidth);
  const auto height = static_cast<std::uint32_t>(gif->SHeight);
  const ImageShape shape{width, height, ColourType::rgba, 8};
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return failed(gif->Error);
    if (record == EXTENSION_RECORD_TYPE) {
      if (!read_extension(gif.get(), transparent)) return failed(gif->Error);
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (const auto code_size = oversized_code_size(data, source.position))
        return decoding_failed("GIF", "the LZW minimum code size is " + std::to_string(*code_size) + " bits, more than 8");
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return failed(gif->Error);
      const GifImageDesc& frame = gif->Image;
      if (pixel_bytes(static_cast<std::uint32_t>(frame.Width), static_cast<std::uint32_t>(frame.Height), 1) > budget.left())
        return memory_limit_exceeded();
      const BudgetClaim line_claim(budget, static_cast<std::size_t>(frame.Width));
      sink.begin(shape, budget);  // takes the screen's canvas: it is the decoded image
      std::vector<std::uint8_t> canvas(pixel_bytes(width, height, 4), 0);
      std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
      if (!draw_frame(gif.get(), transparent, {width, height, canvas.data()}, line)) return failed(gif->Error);
      hand_over(canvas.data(), shape, sink);
      return {};
    } else if (record == TERMINATE_RECORD_TYPE) {
      return decoding_failed("GIF", "the file holds no image");
    }
  }
}

}  // namespace lv::logo::formats
