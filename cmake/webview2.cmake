# The WebView2 SDK: the folder of the NuGet package Microsoft.Web.WebView2 (tools/webview2-sdk.sh
# fetches it; a Windows developer may point this at their own copy). Without it the Windows build
# still builds and tests everything else, but not the WebView2 engine and lumenvale.exe.
set(LV_WEBVIEW2_SDK "" CACHE PATH "Folder of the Microsoft.Web.WebView2 NuGet package (holds build/native)")
if(LV_WEBVIEW2_SDK)
  set(LV_WEBVIEW2_HEADER "${LV_WEBVIEW2_SDK}/build/native/include/WebView2.h")
  set(LV_WEBVIEW2_LOADER "${LV_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll")
  if(NOT EXISTS "${LV_WEBVIEW2_HEADER}" OR NOT EXISTS "${LV_WEBVIEW2_LOADER}")
    message(FATAL_ERROR "LV_WEBVIEW2_SDK=${LV_WEBVIEW2_SDK} holds no WebView2.h and x64 WebView2Loader.dll")
  endif()
else()
  message(STATUS "No WebView2 SDK (LV_WEBVIEW2_SDK is empty): lumenvale.exe and its WebView2 engine are not built")
endif()
