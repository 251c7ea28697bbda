/*
 * Answers the page's path operations by calculating on the text of paths. Arguments are checked
 * before any work, and a bad one becomes a rejection that carries the helper's error text. Joined,
 * normalized and parent paths pass through `normal`, so equivalent spellings come back as one.
 */
#include "webview/builtin/path_plugin.hpp"

#include "base/json_input.hpp"
#include "platform/platform.hpp"

namespace lv::webview {

namespace {

namespace fs = std::filesystem;

Result<fs::path> path_arg(const Json& args) {
  auto text = string_argument(args, "path");
  if (!text) return std::unexpected(std::move(text.error()));
  return platform::text_path(*text);
}

// An empty array is accepted and gives an empty list; one entry that is not a string fails the
// whole call.
Result<std::vector<fs::path>> paths_arg(const Json& args) {
  const auto it = args.find("paths");
  if (it == args.end() || !it->is_array()) return fail("missing array argument `paths`");
  std::vector<fs::path> paths;
  for (const Json& part : *it) {
    if (!part.is_string()) return fail("every entry of `paths` must be a string");
    paths.push_back(platform::text_path(part.get_ref<const std::string&>()));
  }
  return paths;
}

// Lexical form without a trailing separator ("a/b/" is "a/b"); the empty path is ".".
std::string normal(const fs::path& path) {
  fs::path out = path.lexically_normal();
  if (out.empty()) return ".";
  std::string text = platform::path_text(out.generic_string<fs::path::value_type>());
  // The length check keeps the root "/" whole.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

class PathPlugin final : public Plugin {
 public:
  explicit PathPlugin(KnownFolders folders) : folders_(std::move(folders)) {}
  std::string_view name() const override { return "path"; }

  Reply call(std::string_view operation, const Json& args) override {
    if (operation == "resolve_directory") return resolve_directory(args);
    if (operation == "join" || operation == "resolve") {
      auto paths = paths_arg(args);
      if (!paths) return reject(std::move(paths.error().text));
      // Resolving starts from the application's data folder rather than a working folder the
      // page cannot know.
      fs::path out = operation == "resolve" ? folders_.app_data : fs::path();
      // An absolute part replaces what was gathered before it: on POSIX, "a" and "/b" give "/b".
      // With no parts, `join` answers ".".
      for (const fs::path& part : *paths) out /= part;
      return Json(normal(out));
    }
    auto path = path_arg(args);
    if (!path) return reject(std::move(path.error().text));
    // A trailing separator would leave `filename` empty, so "a/b/" is cut to "a/b" first and its
    // basename is "b".
    const fs::path trimmed = platform::text_path(normal(*path));
    if (operation == "normalize") return Json(normal(*path));
    // A root has no relative part and is its own parent. For "a" the parent path is empty, which
    // `normal` turns into ".".
    if (operation == "dirname") return Json(trimmed.has_relative_path() ? normal(trimmed.parent_path()) : normal(trimmed));
    if (operation == "basename") return Json(trimmed.has_relative_path() ? platform::path_text(trimmed.filename()) : "");
    // Only the last suffix counts, with its dot: "a.tar.gz" gives ".gz", and ".profile" gives an
    // empty text.
    if (operation == "extname") return Json(trimmed.has_relative_path() ? platform::path_text(trimmed.extension()) : "");
    if (operation == "is_absolute") return Json(path->is_absolute());
    return not_supported(name(), operation);
  }

 private:
  Reply resolve_directory(const Json& args) const {
    auto directory = string_argument(args, "directory");
    if (!directory) return reject(std::move(directory.error().text));
    const std::string& which = *directory;
    // Null marks a name outside this list, while a listed folder may still be empty; the two get
    // different rejections.
    const fs::path* folder = which == "home"       ? &folders_.home
                             : which == "data"     ? &folders_.data
                             : which == "app_data" ? &folders_.app_data
                             : which == "temp"     ? &folders_.temp
                                                   : nullptr;
    if (folder == nullptr) return reject("unknown directory `" + quote_prefix(which) + "`");
    if (folder->empty()) return reject("the " + which + " directory is not known");
    return Json(platform::path_text(*folder));
  }

  KnownFolders folders_;
};

}  // namespace

std::unique_ptr<Plugin> path_plugin(KnownFolders folders) { return std::make_unique<PathPlugin>(std::move(folders)); }

}  // namespace lv::webview
