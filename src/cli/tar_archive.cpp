#include "cli/tar_archive.hpp"

#include <algorithm>
#include <array>

namespace lv::cli {

namespace {

constexpr std::size_t block = 512;

// A number in octal, zero-padded to fill the field but its last byte (NUL). The archive's files
// are far below the 8 GiB that the 11 digits of the size field hold.
void put_octal(char* field, std::size_t width, unsigned long long value) {
  for (std::size_t at = width - 1; at-- > 0; value >>= 3) field[at] = static_cast<char>('0' + (value & 7U));
  field[width - 1] = '\0';
}

void put_text(char* field, std::size_t width, std::string_view text) {
  std::copy_n(text.data(), std::min(text.size(), width), field);
}

}  // namespace

std::string tar_archive(const std::vector<ArchiveFile>& files, long long mtime) {
  std::string out;
  for (const ArchiveFile& file : files) {
    std::array<char, block> header{};
    put_text(&header[0], 100, file.name);
    put_octal(&header[100], 8, 0644);
    put_octal(&header[108], 8, 0);
    put_octal(&header[116], 8, 0);
    put_octal(&header[124], 12, file.bytes.size());
    put_octal(&header[136], 12, static_cast<unsigned long long>(std::max(mtime, 0LL)));
    header[156] = '0';
    put_text(&header[257], 6, std::string_view("ustar\0", 6));
    put_text(&header[263], 2, "00");
    // The checksum counts its own field as spaces.
    std::fill_n(&header[148], 8, ' ');
    unsigned sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    put_octal(&header[148], 7, sum);
    header[155] = ' ';
    out.append(header.data(), block);
    out += file.bytes;
    out.append((block - file.bytes.size() % block) % block, '\0');
  }
  out.append(2 * block, '\0');
  return out;
}

}  // namespace lv::cli
