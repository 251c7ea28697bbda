# The Windows installer, built with wixl (Debian's msitools) from lumenvale.wxs beside this file.
# With LV_MSI on (the windows-release preset) every build makes it, and its tests run under Wine.
option(LV_MSI "Build the Windows installer with every build and test it under Wine" OFF)
find_program(LV_WIXL wixl)

# Ties every version of the product together for upgrades: never change it.
set(LV_MSI_UPGRADE_CODE "21315F8E-5819-48E5-B525-BB74070A8E01" CACHE INTERNAL "")

# lv_add_msi(<target> <version> <file>): the installer of <version> with this build's programs.
# Each version has its own product code, derived from the upgrade code and the version, so a
# rebuilt installer of one version is the same product and a new version is a major upgrade.
function(lv_add_msi target version file)
  string(UUID product_code NAMESPACE "${LV_MSI_UPGRADE_CODE}" NAME "lumenvale ${version}" TYPE SHA1 UPPER)
  set(wxs "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lumenvale.wxs")
  set(icon "${PROJECT_SOURCE_DIR}/icons/icon.ico")
  # wixl finds the files the source names in the folder it runs in.
  set(files "${CMAKE_CURRENT_BINARY_DIR}/${target}-files")
  file(MAKE_DIRECTORY "${files}")
  add_custom_command(OUTPUT "${file}"
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:lumenvale> $<TARGET_FILE:lvctl> "${LV_WEBVIEW2_LOADER}" "${icon}" "${files}"
    # The cabinet records the files' times: the sources' date, not the build's.
    COMMAND touch -d "@${LV_SOURCE_DATE_EPOCH}" lumenvale.exe lvctl.exe WebView2Loader.dll icon.ico
    COMMAND "${LV_WIXL}" --arch x64 -D "Version=${version}" -D "ProductCode={${product_code}}"
      -D "UpgradeCode={${LV_MSI_UPGRADE_CODE}}" -D "HelpLink=${LV_HELP_URL}" -o "${file}" "${wxs}"
    WORKING_DIRECTORY "${files}"
    DEPENDS lumenvale lvctl "${wxs}" "${icon}" "${LV_WEBVIEW2_LOADER}"
    COMMENT "Building the installer ${file}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS "${file}")
endfunction()

if(NOT LV_MSI)
  return()
endif()
if(NOT LV_WIXL)
  message(FATAL_ERROR "LV_MSI needs wixl (Debian package wixl)")
endif()
set(LV_MSI_FILE "${PROJECT_BINARY_DIR}/lumenvale-${PROJECT_VERSION}-x64.msi" CACHE INTERNAL "")
lv_add_msi(lumenvale_msi "${PROJECT_VERSION}" "${LV_MSI_FILE}")
