# Every source folder is one library whose files are found by glob, so adding a unit
# never needs a build change.
set(TRAMEXA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
    -Wno-unused-parameter -Wno-missing-field-initializers)
if(TRAMEXA_WERROR)
  list(APPEND TRAMEXA_WARNINGS -Werror)
endif()

# A folder may hold a core library and its windows: ONLY names the units (file names without
# extension) of the one, EXCEPT those left out of the other.
function(tramexa_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;ONLY;EXCEPT" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       "${dir}/*.cpp" "${dir}/*.c" "${dir}/*.h" "${dir}/*.qrc")
  file(GLOB_RECURSE cpps CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  foreach(var srcs cpps)
    set(kept)
    foreach(f ${${var}})
      get_filename_component(unit "${f}" NAME_WE)
      if((ARG_ONLY AND NOT unit IN_LIST ARG_ONLY) OR (unit IN_LIST ARG_EXCEPT))
        continue()
      endif()
      list(APPEND kept "${f}")
    endforeach()
    set(${var} ${kept})
  endforeach()
  if(NOT cpps)
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${stub}" "// no units yet\n")
    list(APPEND srcs "${stub}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${TRAMEXA_WARNINGS})
  target_compile_definitions(${name} PUBLIC TRAMEXA_VERSION="${PROJECT_VERSION}"
                            )
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TRAMEXA_LIBRARIES ${name})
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
    # Link only the library under test (its folder's, else its top folder's), so a broken unit
    # elsewhere does not stop this test.
    string(REGEX MATCH "^[^/]+" top "${reldir}")
    string(REGEX MATCH "^[^/]+/[^/]+" area "${reldir}")
    string(REPLACE "/" "_" area_lib "tramexa_${area}")
    if(top STREQUAL "platform")
      string(REGEX REPLACE "^platform/" "" sub "${area}")
      set(lib tramexa_${sub})
    elseif(TARGET ${area_lib})
      set(lib ${area_lib})
    else()
      set(lib tramexa_${top})
    endif()
    if(NOT TARGET ${lib})
      set(lib tramexa_shell)
    endif()
    # The platform layer must not need widgets: its tests run under a core application.
    # Elsewhere a test that must run with no widget application says so on a line "// main: core"
    # and names every library it links on its "// links:" line.
    file(STRINGS "${t}" core_main REGEX "^// main: core")
    if(top STREQUAL "platform" OR core_main)
      set(main tramexa_testmain_core)
    else()
      set(main tramexa_testmain_gui)
    endif()
    # A test that crosses into a second library names it on a line "// links: <library>...".
    file(STRINGS "${t}" extra REGEX "^// links: ")
    string(REGEX REPLACE "^// links: " "" extra "${extra}")
    separate_arguments(extra)
    # A core test links only what it names, so the linker proves those libraries need no widgets.
    if(core_main AND NOT top STREQUAL "platform")
      set(lib)
    endif()
    target_link_libraries(${exe} PRIVATE ${main} tramexa_testsupport ${lib} ${extra})
    add_test(NAME ${exe} COMMAND ${exe})
    set_tests_properties(${exe} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TRAMEXA_SOURCE_DIR=${CMAKE_SOURCE_DIR};TRAMEXA_BUILD_DIR=${CMAKE_BINARY_DIR}"
      TIMEOUT 600)
    # The tests with no widget application: `ctest -L core` (scripts/sanitize.sh runs them so).
    if(top STREQUAL "platform" OR core_main)
      set_tests_properties(${exe} PROPERTIES LABELS core)
    endif()
  endforeach()
endfunction()
