# The console services, compiled once per program: FLOPPY_VARIANT selects
# the variant inside the code (variant::Floppy); operations a program never
# calls are left out of its .COM by the linker.
set(CONSOLE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/beep.cpp
    ${CMAKE_CURRENT_LIST_DIR}/boxes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/console_setup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ctrl_break.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/debug_trap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dos_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/flush_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hebrew_glyphs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keyboard_save.cpp
    ${CMAKE_CURRENT_LIST_DIR}/message_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/screen_write.cpp
    ${CMAKE_CURRENT_LIST_DIR}/speaker.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upcase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wait_ms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_stack.cpp)
