#pragma once
#include <memory>

#include "platform/spooler.hpp"

namespace lv::platform::win32 {
// Raw jobs through the Windows print spooler (winspool): one "RAW" document of one page, each
// step given up after print_service_timeout_s when the spooler does not answer.
std::unique_ptr<Spooler> make_winspool_spooler();
}  // namespace lv::platform::win32
