# The DOS services, freestanding, for both DOSes: the virtual PC's (vpc/) and
# ours for the PCs (pcdos/). Each side supplies the far memory (far.h), the
# caller's buffers (caller.h) and the file store (file_store.h).
set(DOS_SERVICE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/arena.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/handles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/names.cpp
    ${CMAKE_CURRENT_LIST_DIR}/services.cpp)
