#pragma once
#include <memory>

#include "platform/spooler.hpp"

namespace lv::platform::win32 {
// Raw jobs through the Windows print spooler (winspool): one "RAW" document of one page.
std::unique_ptr<Spooler> make_winspool_spooler();
}  // namespace lv::platform::win32
