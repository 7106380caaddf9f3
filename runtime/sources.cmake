# Runtime sources for both builds; RUNTIME_DOS_SOURCES only for the DOS build
# (memcpy, memset and memmove, which the host's C library supplies there).
set(RUNTIME_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bstring.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exit_chain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_error.cpp
    ${CMAKE_CURRENT_LIST_DIR}/heap.cpp)
set(RUNTIME_DOS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_functions.cpp)
