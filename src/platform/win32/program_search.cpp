/*
 * Finds a program by testing whole paths itself rather than leaving the search order to the
 * system. A bare name is tried against a folder list built anew on each call, so a changed PATH
 * counts at once, and the first match wins. A name with a separator skips that list. A match means
 * only that the file existed when it was tested.
 */
#include "platform/win32/program_search.hpp"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"

namespace lv::platform::win32 {

namespace {

// PATH's entries: separated by ';', a part in double quotes may hold ';'.
std::vector<std::wstring> path_entries() {
  const std::wstring path =
      read_wide([](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(L"PATH", buffer, size); });
  // Starting with one empty entry keeps back() valid. Quotes are dropped: "C:\a;b";D:\c gives
  // C:\a;b and D:\c. An unset PATH gives one empty entry, which find_program skips.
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
  // "tool.EXE" stays as it is, while "tool.1" becomes "tool.1.exe".
  if (!text::ascii_lower(name).ends_with(".exe")) file_name += L".exe";
  // A name with a folder in it names the file itself.
  if (name.find_first_of("\\/") != std::string_view::npos) {
    std::filesystem::path given(file_name);
    // Refuses tools\x and C:tools\x, since both depend on a current folder.
    if (given.has_root_directory() && is_file(given)) return given;
    return std::nullopt;
  }

  std::vector<std::filesystem::path> folders{program_folder()};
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
