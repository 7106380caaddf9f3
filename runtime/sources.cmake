# Runtime sources for both builds; RUNTIME_DOS_SOURCES only for the DOS build
# (memcpy, memset and memmove, which the host's C library supplies there).
set(RUNTIME_SOURCES)
set(RUNTIME_DOS_SOURCES)
