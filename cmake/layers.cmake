# The client and the node are built from layers, one folder each: a folder
# under src/ for the client's, one under src/node/ for the node's (its name
# is the folder's path below src/, "node/call"). A layer may include and link
# only the layers named in its row, all of them below it; the rows are
# ordered from the bottom up. Both the libraries' links and the include check
# (cmake/check_layers.cmake) read this table.
set(YARNWICK_NODE_LAYERS node/common node/gateway node/call node/io node/program)
set(YARNWICK_LAYERS base ${YARNWICK_NODE_LAYERS} platform session ui commands server startup app)
set(YARNWICK_LAYER_base "")
# common: the host table and the node's clock, which every node layer reads.
set(YARNWICK_LAYER_node/common base)
# gateway: the translation between the client's dialect and today's servers.
set(YARNWICK_LAYER_node/gateway node/common base)
# call: the pure core of a call (modem, terminal server, line cutting, code pages).
set(YARNWICK_LAYER_node/call node/gateway node/common base)
# io: the call runner and its descriptors, the server connection, TLS, telnet.
set(YARNWICK_LAYER_node/io node/call node/gateway node/common base)
# program: options, secrets, the lines a node serves, and the embedded node.
set(YARNWICK_LAYER_node/program node/io node/call node/gateway node/common base)
set(YARNWICK_LAYER_platform base)
set(YARNWICK_LAYER_session platform base)
set(YARNWICK_LAYER_ui session platform base)
set(YARNWICK_LAYER_commands ui session platform base)
set(YARNWICK_LAYER_server ui session platform base)
set(YARNWICK_LAYER_startup server ui session platform base)
set(YARNWICK_LAYER_app startup server commands ui session platform node/program node/io node/call
  node/gateway node/common base)

# The library a layer builds into: yarnwick_base, yarnwick_node_call.
function(yarnwick_layer_target layer out)
  string(REPLACE "/" "_" name "${layer}")
  set(${out} yarnwick_${name} PARENT_SCOPE)
endfunction()

# The layer a file below src/ belongs to, from its path there.
function(yarnwick_layer_of path out)
  if(path MATCHES "^node/([^/]+)/")
    set(${out} "node/${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    string(REGEX MATCH "^[^/]+" layer "${path}")
    set(${out} "${layer}" PARENT_SCOPE)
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
