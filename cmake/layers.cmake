# The client and the node are built from layers, one folder under src/ each.
# A layer may include and link only the layers named in its row, all of them
# below it; the rows are ordered from the bottom up. Both the libraries'
# links and the include check (cmake/check_layers.cmake) read this table.
set(YARNWICK_LAYERS base node platform session ui commands server startup app)
set(YARNWICK_LAYER_base "")
set(YARNWICK_LAYER_node base)
set(YARNWICK_LAYER_platform base)
set(YARNWICK_LAYER_session platform base)
set(YARNWICK_LAYER_ui session platform base)
set(YARNWICK_LAYER_commands ui session platform base)
set(YARNWICK_LAYER_server ui session platform base)
set(YARNWICK_LAYER_startup server ui session platform base)
set(YARNWICK_LAYER_app startup server commands ui session platform node base)

# The library a layer builds into. The node keeps its own name, which its
# tests and the node program link against.
function(yarnwick_layer_target layer out)
  if(layer STREQUAL "node")
    set(${out} yarnwick_node_lib PARENT_SCOPE)
  else()
    set(${out} yarnwick_${layer} PARENT_SCOPE)
  endif()
endfunction()

# Builds the layer of the calling folder from the listed sources and links it
# to the layers its row allows.
function(yarnwick_add_layer layer)
  yarnwick_layer_target(${layer} target)
  add_library(${target} STATIC ${ARGN})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(below IN LISTS YARNWICK_LAYER_${layer})
    yarnwick_layer_target(${below} below_target)
    target_link_libraries(${target} PUBLIC ${below_target})
  endforeach()
endfunction()
