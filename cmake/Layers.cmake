# What a target may include. A target's headers are reached through trees of
# links in the build folder, never through the source folder: the headers
# lying in the target's own folder form its public tree, which the targets
# linking it see; those in its subfolders form its private tree, which only
# the target itself sees. So a file can include the headers of its own target
# and of the targets it links, and no others. Which target may link which is
# in docs/development.md, which the include check reads.
set(VELLORAN_HEADER_TREES "${CMAKE_BINARY_DIR}/headers")

# Gives target its two header trees, made from the headers among its sources.
function(velloran_layer_headers target)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_type ${target} TYPE)
  set(_trees "${VELLORAN_HEADER_TREES}/${target}")
  # Made again at each configuration, so that a header dropped from the
  # sources is no longer reachable.
  file(REMOVE_RECURSE "${_trees}")
  file(MAKE_DIRECTORY "${_trees}/public" "${_trees}/private")
  foreach(_source IN LISTS _sources)
    if(NOT _source MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH _source BASE_DIRECTORY "${_dir}" NORMALIZE OUTPUT_VARIABLE _file)
    cmake_path(RELATIVE_PATH _file BASE_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE _name)
    cmake_path(GET _file PARENT_PATH _folder)
    if(_folder STREQUAL _dir)
      set(_link "${_trees}/public/${_name}")
    else()
      set(_link "${_trees}/private/${_name}")
    endif()
    cmake_path(GET _link PARENT_PATH _link_folder)
    file(MAKE_DIRECTORY "${_link_folder}")
    file(CREATE_LINK "${_file}" "${_link}" SYMBOLIC)
  endforeach()
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${_trees}/public")
  else()
    target_include_directories(${target} PUBLIC "${_trees}/public" PRIVATE "${_trees}/private")
  endif()
  set_property(GLOBAL APPEND PROPERTY VELLORAN_LAYER_TARGETS ${target})
endfunction()

# Lets a test, or a fuzzer that compiles a library's sources in again, see
# the private headers of each library named.
function(velloran_private_headers target)
  foreach(_library IN LISTS ARGN)
    target_include_directories(${target} PRIVATE
      "${VELLORAN_HEADER_TREES}/${_library}/public" "${VELLORAN_HEADER_TREES}/${_library}/private")
  endforeach()
endfunction()
