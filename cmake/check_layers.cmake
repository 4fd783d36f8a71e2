# Fails when a file under src/ includes a header of a layer its row in
# cmake/layers.cmake does not allow: a header of a layer above, a sideways
# one, or one of a folder the table does not know.
#   cmake -DSOURCE_DIR=<top of the source tree> -P cmake/check_layers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(source IN LISTS sources)
  yarnwick_layer_of("${source}" layer)
  if(NOT layer IN_LIST YARNWICK_LAYERS)
    list(APPEND faults "src/${source}: folder '${layer}' is no layer")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/src/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" header "${line}")
    yarnwick_layer_of("${header}" used)
    if(NOT used STREQUAL layer AND NOT used IN_LIST YARNWICK_LAYER_${layer})
      string(STRIP "${line}" line)
      list(APPEND faults "src/${source}: ${line}: '${layer}' may not include '${used}'")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes that run against the layers:\n${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files include only their own and lower layers")
