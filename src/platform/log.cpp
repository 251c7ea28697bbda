#include "platform/log.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>

namespace lv::log {

namespace {

struct Log {
  std::mutex mutex;
  std::filesystem::path file;  // empty until opened
  std::ofstream out;
  // The file's size, kept here rather than asked of the file system for every line: the app is
  // the file's one writer (a second launch hands over before it opens the log).
  std::uintmax_t size = 0;
};

Log& the_log() {
  static Log log;
  return log;
}

std::filesystem::path numbered(const std::filesystem::path& file, int n) {
  // Appended piece by piece: GCC 12 at -O3 with fortified calls takes "." + text for an overlap.
  std::filesystem::path older = file;
  older += '.';
  older += std::to_string(n);
  return older;
}

// Shifts the files one number up, the oldest falling off; the current file starts empty.
void rotate(Log& log) {
  log.out.close();
  std::error_code ignored;
  std::filesystem::remove(numbered(log.file, kept_files), ignored);
  for (int n = kept_files - 1; n >= 1; --n) std::filesystem::rename(numbered(log.file, n), numbered(log.file, n + 1), ignored);
  std::filesystem::rename(log.file, numbered(log.file, 1), ignored);
  log.out.open(log.file, std::ios::binary | std::ios::app);
  log.size = 0;
}

std::string timestamp() {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text.data();
}

}  // namespace

void open(const std::filesystem::path& folder, std::string_view name) {
  Log& log = the_log();
  const std::lock_guard lock(log.mutex);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  log.out.close();
  log.file = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
  log.out.open(log.file, std::ios::binary | std::ios::app);
  const std::uintmax_t size = std::filesystem::file_size(log.file, ignored);
  log.size = ignored ? 0 : size;
}

void write(std::string_view text) {
  Log& log = the_log();
  std::string line = timestamp();
  line += ' ';
  for (const char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  line += '\n';
  const std::lock_guard lock(log.mutex);
  if (!log.out.is_open()) return;
  if (log.size + line.size() > file_limit) rotate(log);
  // Flushed at once: the line must be there even when the process dies right after.
  log.out << line << std::flush;
  log.size += line.size();
}

std::vector<std::string> last_lines(const std::filesystem::path& folder, std::string_view name, std::size_t count) {
  const std::filesystem::path file = folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
  std::vector<std::string> lines;
  for (const auto& path : {numbered(file, 1), file}) {
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  }
  if (lines.size() > count) lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
  return lines;
}

std::string without_queries(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t scheme = text.find("://", at);
    if (scheme == std::string_view::npos) break;
    // The address runs to the next space, quote or closing parenthesis.
    const std::size_t end = std::min(text.find_first_of(" \t\"'`)<>", scheme), text.size());
    const std::size_t cut = std::min(text.find_first_of("?#", scheme), end);
    out.append(text.substr(at, cut - at));
    if (cut < end) out += "?...";
    at = end;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

}  // namespace lv::log
