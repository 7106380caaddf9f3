/* Stands in for glibc's 32-bit stub list in the DOS build only. The
   freestanding headers (<cstdint> and the like) reach glibc's <features.h>,
   which wants this file; it lists C library functions, and the DOS build
   uses none, so it is empty. It spares the build the 32-bit C library
   development package. */
