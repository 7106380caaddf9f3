# drvclone and flpimage: each program's flow, its variant of the disk and
# console services, the kit and the runtime; once for the host, once for DOS.
include(${CMAKE_SOURCE_DIR}/disk/sources.cmake)
include(${CMAKE_SOURCE_DIR}/console/sources.cmake)
include(${CMAKE_SOURCE_DIR}/cloner/sources.cmake)
include(${CMAKE_SOURCE_DIR}/floppy/sources.cmake)

# One program: <name>_program for the host, <NAME>.COM for DOS.
#   add_program(<name> <floppy variant 0|1> <flow source>...)
function(add_program name floppy)
  set(sources ${ARGN} ${DISK_SOURCES} ${CONSOLE_SOURCES} ${KIT_SOURCES}
      ${RUNTIME_SOURCES})
  add_host_program_library(${name}_program SOURCES ${sources}
                           DEFINES FLOPPY_VARIANT=${floppy})
  if(BUILD_DOS)
    string(TOUPPER ${name} com)
    add_com_program(NAME ${com} SOURCES ${sources} ${RUNTIME_DOS_SOURCES}
                    DEFINES FLOPPY_VARIANT=${floppy})
  endif()
endfunction()

add_program(drvclone 0 ${CLONER_SOURCES})
add_program(flpimage 1 ${FLOPPY_SOURCES})
add_subdirectory(${CMAKE_SOURCE_DIR}/host ${CMAKE_BINARY_DIR}/host)
add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
