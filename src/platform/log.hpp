#pragma once
// The program's log: one line an event (start and exit, each native command, engine events, a
// start that failed), in a folder of the per-user data, rotated so that it never holds more than a
// few MiB. What goes into it is chosen by the callers: never receipt text, HTML or the query of an
// address (see without_queries). Safe to call from any thread; before `open` every line is dropped.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lv::log {

// A file grows to this size, then becomes `<name>.1` (the older ones `.2`, `.3`; the oldest goes).
inline constexpr std::uintmax_t file_limit = 1024 * 1024;
inline constexpr int kept_files = 3;

// Appends to `folder`/`name` from now on; the folder is made when missing. A log that cannot be
// opened is no reason to stop the program: the lines are dropped then.
void open(const std::filesystem::path& folder, std::string_view name);

// One line: the UTC time to the millisecond, then the text, its line breaks made spaces.
void write(std::string_view text);

// The newest lines, oldest first, at most `count`, from the file and the one before it.
std::vector<std::string> last_lines(const std::filesystem::path& folder, std::string_view name, std::size_t count);

// The text with the query and fragment of every web address in it removed: an address may carry
// a customer's or the shop's data after "?", the rest is what a technician needs.
std::string without_queries(std::string_view text);

}  // namespace lv::log
