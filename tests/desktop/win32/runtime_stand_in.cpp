// Stands in for the WebView2 runtime's library in a browser folder: when loaded it appends a
// line to the file that LV_STAND_IN_MARKER names, and it offers nothing, so the start then fails.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t marker[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"LV_STAND_IN_MARKER", marker, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return TRUE;
  HANDLE file = ::CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  ::WriteFile(file, "loaded\n", 7, &written, nullptr);
  ::CloseHandle(file);
  return TRUE;
}
