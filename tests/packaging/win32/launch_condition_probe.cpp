// Asks the system's installer engine how an installer's launch conditions come out on this machine:
//   launch_condition_probe <installer.msi> <UILevel>
// Opens the package without installing anything, runs its searches (AppSearch, FindRelatedProducts)
// with the given UILevel, and prints one line a condition: "pass" or "fail", a tab, its message.
#include <windows.h>
// clang-format off
#include <msi.h>
#include <msiquery.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

std::wstring record_text(MSIHANDLE record, unsigned field) {
  DWORD size = 0;
  wchar_t empty[1] = {};
  MsiRecordGetStringW(record, field, empty, &size);
  std::wstring text(size + 1, L'\0');
  size += 1;
  MsiRecordGetStringW(record, field, text.data(), &size);
  text.resize(size);
  return text;
}

void print_utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: launch_condition_probe <installer.msi> <UILevel>\n", stderr);
    return 2;
  }
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  MSIHANDLE package = 0;
  if (const UINT opened = MsiOpenPackageExW(argv[1], MSIOPENPACKAGEFLAGS_IGNOREMACHINESTATE, &package);
      opened != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot open the package: error %u\n", opened);
    return 1;
  }
  MsiSetPropertyW(package, L"UILevel", argv[2]);
  for (const wchar_t* action : {L"AppSearch", L"FindRelatedProducts"}) {
    if (const UINT done = MsiDoActionW(package, action); done != ERROR_SUCCESS) {
      std::fprintf(stderr, "action %ls failed: error %u\n", action, done);
      return 1;
    }
  }
  MSIHANDLE database = MsiGetActiveDatabase(package);
  MSIHANDLE view = 0;
  MsiDatabaseOpenViewW(database, L"SELECT `Condition`, `Description` FROM `LaunchCondition`", &view);
  MsiViewExecute(view, 0);
  MSIHANDLE row = 0;
  while (MsiViewFetch(view, &row) == ERROR_SUCCESS) {
    const MSICONDITION result = MsiEvaluateConditionW(package, record_text(row, 1).c_str());
    std::fputs(result == MSICONDITION_TRUE ? "pass\t" : "fail\t", stdout);
    print_utf8(record_text(row, 2));
    std::fputs("\n", stdout);
    MsiCloseHandle(row);
  }
  MsiCloseHandle(view);
  MsiCloseHandle(database);
  MsiCloseHandle(package);
  return 0;
}
