# The real-mode implementation of the seam, linked into every DOS program.
set(REALMODE_SOURCES)
