# ib_library(NAME SRCS...): the objects of one of our libraries, compiled
# once (NAME_objects), and the shared library built from them (NAME). The
# shared library keeps each layer's link check (--no-undefined) and is what
# tests and tools link; the game executable links the objects of every
# library itself (IB_OBJECT_LIBRARIES, lowest layer first), so that a run
# loads no library of ours and binds their symbols at link time.
function(ib_library name)
  add_library(${name}_objects OBJECT ${ARGN})
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  set_property(GLOBAL APPEND PROPERTY IB_OBJECT_LIBRARIES ${name}_objects)
endfunction()

# ib_link(NAME [PUBLIC|PRIVATE|INTERFACE] item...): target_link_libraries on
# both forms of an ib_library; the objects link the objects of our libraries
# named, the shared library the shared ones.
function(ib_link name)
  set(objects)
  foreach(item ${ARGN})
    if(TARGET ${item}_objects)
      list(APPEND objects ${item}_objects)
    else()
      list(APPEND objects ${item})
    endif()
  endforeach()
  target_link_libraries(${name} ${ARGN})
  target_link_libraries(${name}_objects ${objects})
endfunction()

# ib_layer(NAME DIRS dir... LINKS target...): one library (ib_library) built
# from src/<dir>/*.cpp of every listed folder. Its headers stay included as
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
  ib_library(${name} ${srcs})
  target_include_directories(${name} PUBLIC ${root})
  target_include_directories(${name}_objects PUBLIC ${root})
  ib_link(${name} PUBLIC ${arg_LINKS})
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
