#pragma once
// The content security policy of every page the window shows.
#include <span>
#include <string>

namespace lv::shell {

// The three connection sources besides the app itself, fixed when the program is built.
struct ConnectSources {
  std::string api_origin;
  std::string site_origin;
  std::string error_ingest_source;
};

// The build's own connection sources.
ConnectSources built_connect_sources();

// Ten directives joined by "; "; each of `script_hashes` ("'sha256-...'") is added to script-src.
std::string content_policy(const ConnectSources& connect, std::span<const std::string> script_hashes);

}  // namespace lv::shell
