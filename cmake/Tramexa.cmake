# Every source folder is one library whose files are found by glob, so adding a unit
# never needs a build change.
set(TRAMEXA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wno-unused-parameter -Wno-missing-field-initializers)
if(TRAMEXA_WERROR)
  list(APPEND TRAMEXA_WARNINGS -Werror)
endif()

function(tramexa_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.qrc")
  file(GLOB_RECURSE cpps CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  if(NOT cpps)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// no units yet\n")
    list(APPEND srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${dir}" "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${TRAMEXA_WARNINGS})
  target_compile_definitions(${name} PUBLIC TRAMEXA_VERSION="${PROJECT_VERSION}"
                            )
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test program per *_test.cpp file; they share a main that sets up Qt offscreen.
function(tramexa_tests dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  foreach(t ${tests})
    get_filename_component(n "${t}" NAME_WE)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" "${t}")
    get_filename_component(reldir "${rel}" DIRECTORY)
    string(REPLACE "/" "_" prefix "${reldir}")
    set(exe "${prefix}_${n}")
    add_executable(${exe} "${t}")
    target_compile_options(${exe} PRIVATE ${TRAMEXA_WARNINGS})
    # Link only the library under test, so a broken unit elsewhere does not stop this test.
    string(REGEX MATCH "^[^/]+(/[^/]+)?" area "${reldir}")
    if(area MATCHES "^platform/(.+)$")
      set(lib tramexa_${CMAKE_MATCH_1})
    else()
      string(REGEX MATCH "^[^/]+" top "${reldir}")
      set(lib tramexa_${top})
    endif()
    if(NOT TARGET ${lib})
      set(lib tramexa_shell)
    endif()
    target_link_libraries(${exe} PRIVATE tramexa_testsupport ${lib})
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TRAMEXA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TRAMEXA_BUILD_DIR=${CMAKE_BINARY_DIR}"
      TIMEOUT 600)
  endforeach()
endfunction()
