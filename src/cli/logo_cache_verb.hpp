#pragma once
// lvctl logo-cache: lists or clears the logo cache that the app and `lvctl invoke` share.
#include <iosfwd>
#include <span>
#include <string_view>

#include "logo/logo_cache.hpp"

namespace lv::cli {

// `list`: a header line, then one tab-separated line an entry, most recently used first: when it
// was last used, until when it answers without asking the server ("-": it asks every time), its
// file's size in bytes, its address. `clear`: removes every entry and says how many.
// Exit codes: 0 done, 1 the cache's folder could not be read or changed, 2 bad usage.
int logo_cache_verb(std::span<const std::string_view> args, const logo::LogoCache& cache, std::ostream& out,
                    std::ostream& err);

// The same on the application's own cache, in the user's data folder.
int logo_cache_verb(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace lv::cli
