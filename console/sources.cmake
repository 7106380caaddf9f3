# The console services, compiled once per program (FLOPPY_VARIANT selects).
set(CONSOLE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/upcase.cpp)
