# Helpers shared by every folder's CMakeLists.txt.

# stm_dll(name DEF file.def SOURCES ...): a DLL with an undecorated export table.
function(stm_dll name)
  cmake_parse_arguments(A "" "DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_DEF})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(A_DEF)
    # x86 stdcall names lose their @n decoration.
    target_link_options(${name} PRIVATE -Wl,--kill-at)
    if(STM_ARCH STREQUAL "x86")
      target_link_options(${name} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
  endif()
endfunction()

# Path of a header-only library folder under /usr/include without putting
# /usr/include itself on the include path.
set(STM_JSON_INCLUDE ${CMAKE_BINARY_DIR}/include-json)
if(NOT EXISTS ${STM_JSON_INCLUDE}/nlohmann)
  file(MAKE_DIRECTORY ${STM_JSON_INCLUDE})
  file(CREATE_LINK /usr/include/nlohmann ${STM_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()

# stm_resource_dll(name SOURCES ...): a resource-only DLL (an image of its own
# with a bare entry point, no C runtime and no exports) from a DllMain source
# and resource scripts.
function(stm_resource_dll name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES SUFFIX ".dll")
  if(STM_ARCH STREQUAL "x86")
    set(_entry _DllMain@12)
  else()
    set(_entry DllMain)
  endif()
  target_compile_options(${name} PRIVATE -fno-stack-protector)
  target_link_options(${name} PRIVATE -nostdlib -Wl,--dll -Wl,--entry,${_entry} -Wl,--subsystem,windows)
  target_link_libraries(${name} PRIVATE kernel32)
endfunction()
