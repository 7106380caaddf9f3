# drvclone and flpimage: each program's flow, its variant of the disk and
# console services, the kit and the runtime; once for the host, once for DOS.
include(${CMAKE_SOURCE_DIR}/disk/sources.cmake)
include(${CMAKE_SOURCE_DIR}/console/sources.cmake)
include(${CMAKE_SOURCE_DIR}/cloner/sources.cmake)
include(${CMAKE_SOURCE_DIR}/floppy/sources.cmake)

set(DRVCLONE_SOURCES ${CLONER_SOURCES} ${DISK_SOURCES} ${CONSOLE_SOURCES}
    ${KIT_SOURCES} ${RUNTIME_SOURCES})
add_host_program_library(drvclone_program SOURCES ${DRVCLONE_SOURCES}
                         DEFINES FLOPPY_VARIANT=0)
if(BUILD_DOS)
  add_com_program(NAME DRVCLONE
                  SOURCES ${DRVCLONE_SOURCES} ${RUNTIME_DOS_SOURCES}
                  DEFINES FLOPPY_VARIANT=0)
endif()

set(FLPIMAGE_SOURCES ${FLOPPY_SOURCES} ${DISK_SOURCES} ${CONSOLE_SOURCES}
    ${KIT_SOURCES} ${RUNTIME_SOURCES})
add_host_program_library(flpimage_program SOURCES ${FLPIMAGE_SOURCES}
                         DEFINES FLOPPY_VARIANT=1)
if(BUILD_DOS)
  add_com_program(NAME FLPIMAGE
                  SOURCES ${FLPIMAGE_SOURCES} ${RUNTIME_DOS_SOURCES}
                  DEFINES FLOPPY_VARIANT=1)
endif()
add_subdirectory(${CMAKE_SOURCE_DIR}/host ${CMAKE_BINARY_DIR}/host)
add_subdirectory(${CMAKE_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench)
