#pragma once
#include <memory>

#include "platform/spooler.hpp"

namespace lv::platform::posix {
// Raw jobs through CUPS: the named queue takes the bytes unfiltered. The server is the one the
// CUPS client library picks (CUPS_SERVER, client.conf or the local scheduler).
std::unique_ptr<Spooler> make_cups_spooler();
}  // namespace lv::platform::posix
