# The development server a build may load its pages from: never in a release build, and only a
# plain http origin on this machine's loopback, so that no other site is ever admitted.
function(lv_check_dev_server origin build_type)
  if(origin STREQUAL "")
    return()
  endif()
  if(build_type MATCHES "^(Release|MinSizeRel|RelWithDebInfo)$")
    message(FATAL_ERROR "LV_DEV_SERVER is for development builds only: a ${build_type} build never loads its pages from a development server")
  endif()
  if(NOT origin MATCHES "^http://(localhost|127\\.0\\.0\\.1):[0-9]+$")
    message(FATAL_ERROR "LV_DEV_SERVER must be an origin on this machine such as http://localhost:5173, not \"${origin}\"")
  endif()
endfunction()
