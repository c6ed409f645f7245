# The LibreOffice runtime and the C++ headers of its API, generated from the
# office's type libraries at build time (nothing generated is committed).

set(VELLORAN_OFFICE_PROGRAM_DIR "/usr/lib/libreoffice/program" CACHE PATH "The office's program folder")
find_program(CPPUMAKER cppumaker PATHS /usr/lib/libreoffice/sdk/bin REQUIRED)

set(_types "${VELLORAN_OFFICE_PROGRAM_DIR}/types.rdb")
set(_offapi "${VELLORAN_OFFICE_PROGRAM_DIR}/types/offapi.rdb")
set(OFFICE_GENERATED_INCLUDE "${CMAKE_BINARY_DIR}/office-api")
set(_stamp "${OFFICE_GENERATED_INCLUDE}/.generated")

add_custom_command(
  OUTPUT "${_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${OFFICE_GENERATED_INCLUDE}"
  COMMAND "${CPPUMAKER}" -Gc -O "${OFFICE_GENERATED_INCLUDE}" "${_types}" "${_offapi}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${_stamp}"
  DEPENDS "${_types}" "${_offapi}"
  COMMENT "Generating the office API headers")
add_custom_target(office_api_headers DEPENDS "${_stamp}")

add_library(office_sdk INTERFACE)
add_dependencies(office_sdk office_api_headers)
target_include_directories(office_sdk SYSTEM INTERFACE "${OFFICE_GENERATED_INCLUDE}" /usr/include/libreoffice)
target_compile_definitions(office_sdk INTERFACE LINUX UNX CPPU_ENV=gcc3
  VELLORAN_OFFICE_PROGRAM_DIR="${VELLORAN_OFFICE_PROGRAM_DIR}")
# The program folder holds only the versioned runtime libraries; the names the
# linker looks for are in the SDK's lib folder.
target_link_directories(office_sdk INTERFACE "${VELLORAN_OFFICE_PROGRAM_DIR}/../sdk/lib")
target_link_libraries(office_sdk INTERFACE uno_cppu uno_cppuhelpergcc3 uno_sal uno_salhelpergcc3)
# The runtime libraries are reachable from the system's library folder too,
# but they need the office's private libraries beside them, which only the
# program folder holds: the programs keep a run path to it, installed as well.
list(APPEND CMAKE_BUILD_RPATH "${VELLORAN_OFFICE_PROGRAM_DIR}")
set(CMAKE_INSTALL_RPATH "${VELLORAN_OFFICE_PROGRAM_DIR}")
