# drvclone's own flow: the dialog, the pass and the exit message.
set(CLONER_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/banner.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clone_pass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cloner_state.cpp
    ${CMAKE_CURRENT_LIST_DIR}/exit_handler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/number_prompt.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setup_dialog.cpp)
