# The disk services, compiled once per program (FLOPPY_VARIANT selects).
set(DISK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/boot_signature.cpp
    ${CMAKE_CURRENT_LIST_DIR}/census.cpp
    ${CMAKE_CURRENT_LIST_DIR}/direct_disk_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/disk_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/display_setting.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drive_is_remote.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_exists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp
    ${CMAKE_CURRENT_LIST_DIR}/probe_drive.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_arguments.cpp
    ${CMAKE_CURRENT_LIST_DIR}/program_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scan_partition_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sector_io.cpp)
