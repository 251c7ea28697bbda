#include "platform/win32/program_search.hpp"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::platform::win32 {

namespace {

// Calls a "fill this buffer" API until the buffer was large enough; empty on failure.
template <class Fill>
std::wstring read_wide(Fill fill) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(std::max<std::size_t>(length + std::size_t{1}, buffer.size() * 2));
  }
}

std::filesystem::path application_folder() {
  const std::wstring exe = read_wide([](wchar_t* buffer, DWORD size) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, size);
    // A truncated name reports the full buffer: ask for a larger one.
    return length == size ? size : length;
  });
  return std::filesystem::path(exe).parent_path();
}

// PATH's entries: separated by ';', a part in double quotes may hold ';'.
std::vector<std::wstring> path_entries() {
  const std::wstring path =
      read_wide([](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(L"PATH", buffer, size); });
  std::vector<std::wstring> entries(1);
  bool quoted = false;
  for (const wchar_t c : path) {
    if (c == L'"') {
      quoted = !quoted;
    } else if (c == L';' && !quoted) {
      entries.emplace_back();
    } else {
      entries.back().push_back(c);
    }
  }
  return entries;
}

bool is_file(const std::filesystem::path& candidate) {
  const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  std::wstring file_name = to_utf16(name);
  if (!text::ascii_lower(name).ends_with(".exe")) file_name += L".exe";
  // A name with a folder in it names the file itself.
  if (name.find_first_of("\\/") != std::string_view::npos) {
    std::filesystem::path given(file_name);
    if (given.has_root_directory() && is_file(given)) return given;
    return std::nullopt;
  }

  std::vector<std::filesystem::path> folders{application_folder()};
  folders.emplace_back(read_wide([](wchar_t* buffer, DWORD size) { return ::GetSystemDirectoryW(buffer, size); }));
  folders.emplace_back(read_wide([](wchar_t* buffer, DWORD size) { return ::GetWindowsDirectoryW(buffer, size); }));
  for (std::wstring& entry : path_entries()) folders.emplace_back(std::move(entry));

  for (const std::filesystem::path& folder : folders) {
    // An empty or relative entry would mean the current folder.
    if (!folder.is_absolute()) continue;
    std::filesystem::path candidate = folder / file_name;
    if (is_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace lv::platform::win32
