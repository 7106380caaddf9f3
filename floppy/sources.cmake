# flpimage's own flow: the dialog, the two passes and the exit message.
set(FLOPPY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/exit_handler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imager_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/imager_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/produce_image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reconstruct_from_image.cpp)
