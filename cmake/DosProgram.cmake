# The DOS build: the same program code compiled for real mode and linked as a
# flat .COM at 100h (tiny model), with no library at all.
#
#   add_com_program(NAME <file stem> SOURCES <src>... [DEFINES <def>...]
#                   [SEAM <src>...])
#
# builds <build>/dos/<NAME>.COM (target dos_<NAME>). SEAM replaces the
# real-mode seam and start-up (REALMODE_SOURCES) for a program that runs
# without DOS and brings its own start-up. The link fails with a
# clear message when code, data and stack do not fit in 64 KiB (see
# disk/machine/realmode/com.ld), and with "undefined reference" when the
# compiler emits a call nobody supplies (64-bit division helpers, __cxa_*,
# atexit): -nostdlib leaves out libgcc and the C library on purpose.

set(DOS_COMPILE_OPTIONS
    -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
    -fomit-frame-pointer -freg-struct-return
    -fno-threadsafe-statics -fno-use-cxa-atexit -fno-common
    -ffunction-sections -fdata-sections
    -Wall -Wextra -Werror=implicit-fallthrough)
# The source tree's root, also when a scratch project includes this file.
set(DOS_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH DOS_SOURCE_ROOT)
set(DOS_LINKER_SCRIPT ${DOS_SOURCE_ROOT}/disk/machine/realmode/com.ld)
if(NOT CMAKE_OBJCOPY)
  set(CMAKE_OBJCOPY objcopy)
endif()

function(add_com_program)
  cmake_parse_arguments(P "" "NAME" "SOURCES;DEFINES;SEAM" ${ARGN})
  if(NOT P_SEAM)
    set(P_SEAM ${REALMODE_SOURCES})
  endif()
  set(objects dos_${P_NAME}_objects)
  add_library(${objects} OBJECT ${P_SOURCES} ${P_SEAM})
  target_compile_options(${objects} PRIVATE ${DOS_COMPILE_OPTIONS})
  target_compile_definitions(${objects} PRIVATE DOS_BUILD=1 ${P_DEFINES})
  target_include_directories(${objects} PRIVATE ${DOS_SOURCE_ROOT})
  # An empty stand-in for <gnu/stubs-32.h> (see the file).
  target_include_directories(${objects} SYSTEM PRIVATE
                             ${DOS_SOURCE_ROOT}/disk/machine/realmode/include)

  set(dir ${CMAKE_BINARY_DIR}/dos)
  set(elf ${dir}/${P_NAME}.elf)
  set(com ${dir}/${P_NAME}.COM)
  add_custom_command(
    OUTPUT ${com}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_CXX_COMPILER} -m16 -nostdlib -nostartfiles -static
            -Wl,--build-id=none -Wl,--gc-sections -Wl,--orphan-handling=error
            -Wl,--no-warn-rwx-segments
            -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,-Map,${dir}/${P_NAME}.map
            -o ${elf} $<TARGET_OBJECTS:${objects}>
    COMMAND ${CMAKE_OBJCOPY} -O binary ${elf} ${com}
    DEPENDS ${objects} $<TARGET_OBJECTS:${objects}> ${DOS_LINKER_SCRIPT}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking DOS program ${P_NAME}.COM")
  add_custom_target(dos_${P_NAME} ALL DEPENDS ${com})
endfunction()
