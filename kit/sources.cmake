# The screen kit, one file per group of operations; both builds.
set(KIT_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/console_output.cpp
    ${CMAKE_CURRENT_LIST_DIR}/direct_write.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/line_input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mouse.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sound.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start.cpp)
