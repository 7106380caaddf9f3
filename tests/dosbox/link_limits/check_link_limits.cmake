# Builds the link_limits scratch project and checks that the DOS link passes
# for a program that fits and fails loudly for the other two.
#   cmake -DWORK=<dir> -DGENERATOR=<generator> -DCXX=<compiler> -P this file
set(source ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scratch project does not configure:\n${out}")
endif()

function(build target expect_success pattern)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK} --target ${target}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(expect_success AND NOT status EQUAL 0)
    message(FATAL_ERROR "${target} should link:\n${out}")
  endif()
  if(NOT expect_success)
    if(status EQUAL 0)
      message(FATAL_ERROR "${target} linked but must not:\n${out}")
    endif()
    if(NOT out MATCHES "${pattern}")
      message(FATAL_ERROR "${target} failed without \"${pattern}\":\n${out}")
    endif()
  endif()
  message(STATUS "${target}: as expected")
endfunction()

build(dos_FITS TRUE "")
build(dos_TOO_BIG FALSE "PROGRAM DOES NOT FIT A .COM")
build(dos_DIVIDES FALSE "undefined reference to `__u?divdi3'")
