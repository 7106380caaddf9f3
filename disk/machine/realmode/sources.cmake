# The real-mode implementation of the seam, linked into every DOS program.
set(REALMODE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/disk_firmware.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dos_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_stubs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/far_memory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_firmware.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouse_driver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/multiplex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/processor_floor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/system_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/video_firmware.cpp)
