# One place for compiler flags shared by every target of the project.
add_library(lv_warnings INTERFACE)
target_compile_options(lv_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Werror
  # Designated initializers leave defaulted members out on purpose.
  -Wno-missing-field-initializers)

if(LV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
