# Runs the build's check of LV_DEV_SERVER on ORIGIN and BUILD_TYPE: prints "accepted", or the
# check's refusal.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/dev-server.cmake)
lv_check_dev_server("${ORIGIN}" "${BUILD_TYPE}")
message("accepted")
