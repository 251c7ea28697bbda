#pragma once
// Runs our recording program in place of powershell.exe and cmd.exe (it lies beside the test
// executable, where the program search looks first) and reads back what it received.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/utf16.hpp"
#include "platform/win32/scoped_win32.hpp"

namespace lv::testing {

class RecordingProgramTest : public ::testing::Test {
 protected:
  TempFolder folder{L"lv rec\u00E9"};
  std::filesystem::path record = folder.path() / L"record.txt";
  ScopedVariable record_to{L"LV_RECORD_TO", record.wstring()};
  ScopedVariable stdout_text{L"LV_STDOUT", std::nullopt};
  ScopedVariable flood{L"LV_FLOOD", std::nullopt};
  ScopedVariable exit_code{L"LV_EXIT_CODE", std::nullopt};

  bool recorded() const { return std::filesystem::exists(record); }

  std::string recording() const {
    std::ifstream in(record, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The whole command line that the program received.
  std::string recorded_command_line() const { return recording().substr(0, recording().find('\n')); }
  // Its current folder.
  std::string recorded_folder() const {
    const std::string all = recording();
    const std::size_t lf = all.find('\n');
    return lf == std::string::npos ? std::string() : all.substr(lf + 1);
  }

  static std::filesystem::path application_folder() {
    std::wstring exe(MAX_PATH * 4, L'\0');
    exe.resize(::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
    return std::filesystem::path(exe).parent_path();
  }
};

}  // namespace lv::testing
