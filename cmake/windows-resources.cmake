# Resources of the Windows executables (version block, application icon, manifest) and the test
# that reads them back from a built executable. Included from the top-level CMakeLists on Windows.
enable_language(RC)

set(LV_RESOURCE_DIR "${PROJECT_SOURCE_DIR}/src/app/windows")
set(LV_RESOURCE_ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
set(LV_RESOURCE_MANIFEST "${LV_RESOURCE_DIR}/lumenvale.manifest")
set(LV_RESOURCE_SCRIPT "${PROJECT_BINARY_DIR}/windows-resources/lumenvale.rc")
configure_file("${LV_RESOURCE_DIR}/lumenvale.rc.in" "${LV_RESOURCE_SCRIPT}" @ONLY)

# lv_add_windows_resources(<target>): builds the version block, icon and manifest into <target>.
function(lv_add_windows_resources target)
  # windres reports no dependencies, so the build is told which files the script pulls in.
  set_source_files_properties("${LV_RESOURCE_SCRIPT}" TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${LV_RESOURCE_ICON};${LV_RESOURCE_MANIFEST}")
  target_sources(${target} PRIVATE "${LV_RESOURCE_SCRIPT}")
endfunction()

# lv_add_resource_test(<target>): a test, run on the build machine, that reads the resources back
# from <target>'s executable and compares them with the committed icons and the project version,
# and checks that a WIN32_EXECUTABLE asks for the GUI subsystem and any other for the console.
function(lv_add_resource_test target)
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME ${target}_resources
    COMMAND /usr/bin/python3 "${PROJECT_SOURCE_DIR}/tests/resources/exe_resources_test.py"
      --exe $<TARGET_FILE:${target}> --icons "${PROJECT_SOURCE_DIR}/icons" --version "${PROJECT_VERSION}"
      --subsystem $<IF:$<BOOL:$<TARGET_PROPERTY:${target},WIN32_EXECUTABLE>>,gui,console>)
endfunction()
