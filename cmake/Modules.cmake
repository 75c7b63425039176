# ib_layer(NAME DIRS dir... LINKS target...): one shared library built from
# src/<dir>/*.cpp of every listed folder. Its headers stay included as
# "<dir>/Header.h", through an include root of links made for this layer
# alone, so that a layer sees its own folders and what it links, nothing else.
function(ib_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DIRS;LINKS")
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(srcs)
  foreach(dir ${arg_DIRS})
    # A folder that does not exist yet still gets its link: the glob below
    # re-runs the configure step once it has sources.
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
    file(GLOB_RECURSE dir_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  add_library(${name} SHARED ${srcs})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${arg_LINKS})
  ib_header_check(${name} ${root} DIRS ${arg_DIRS} LINKS ${arg_LINKS})
endfunction()

# ib_header_check(NAME ROOT DIRS dir... LINKS target...): NAME_headers
# compiles every header under ROOT/<dir> with ROOT and what LINKS export as
# its only include paths, so that a header only the layers above include
# still cannot reach up to them.
function(ib_header_check name root)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DIRS;LINKS")
  set(text "")
  foreach(dir ${arg_DIRS})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${root} ${root}/${dir}/*.h)
    foreach(h ${headers})
      string(APPEND text "#include \"${h}\"\n")
    endforeach()
  endforeach()
  set(check ${CMAKE_BINARY_DIR}/header_checks/${name}.cpp)
  file(CONFIGURE OUTPUT ${check} CONTENT "${text}")
  add_library(${name}_headers OBJECT ${check})
  target_include_directories(${name}_headers PRIVATE ${root})
  target_link_libraries(${name}_headers PRIVATE ${arg_LINKS})
endfunction()

# ib_test(NAME DIR LIBS...): one test executable from tests/DIR/*.cpp; it
# sees tests/ and what LIBS export.
function(ib_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    IB_SOURCE_DIR="${CMAKE_SOURCE_DIR}" IB_BINARY_DIR="${CMAKE_BINARY_DIR}"
    IB_STREAMING_DIR="${IB_STREAMING_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
