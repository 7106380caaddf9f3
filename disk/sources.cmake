# The disk services, compiled once per program (FLOPPY_VARIANT selects).
set(DISK_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/census.cpp
    ${CMAKE_CURRENT_LIST_DIR}/disk_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sector_io.cpp)
