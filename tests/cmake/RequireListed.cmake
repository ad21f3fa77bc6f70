# korax_opgen_require_listed on a project of its own, configured twice in WORK with GENERATOR:
# with a definition file that no korax_opgen_target lists and a source without its family's
# definition file the configuration fails naming both, with the lines to add, and names none of
# the files that are right; once both are put right it passes.
#
#   cmake -DKORAX_OPGEN_CMAKE=FILE -DWORK=DIR -DGENERATOR=NAME -P RequireListed.cmake
set(src ${WORK}/src)
file(REMOVE_RECURSE ${WORK})
foreach(file Listed.ops Listed.cpp Shapes.ops Unlisted.ops Alone.cpp)
  file(WRITE ${src}/lib/ops/${file} "")
endforeach()

# Configures the project with `defs` listed; `rc` and `err` (its blanks and line breaks made one
# space) are set in the caller.
function(configure defs)
  file(WRITE ${src}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(probe CXX)
add_subdirectory(lib)
")
  file(WRITE ${src}/lib/CMakeLists.txt "add_library(fam STATIC)
include(${KORAX_OPGEN_CMAKE})
korax_opgen_target(fam ${defs} VOCABULARY Vocabulary.ops SHAPES ops/Shapes.ops)
korax_opgen_require_listed(fam ops)
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK}/build -G ${GENERATOR}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE text)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  set(rc ${result} PARENT_SCOPE)
  set(err "${text}" PARENT_SCOPE)
endfunction()

configure(ops/Listed.ops)
set(expected
  "lib/ops/Unlisted.ops: no korax_opgen_target lists this definition file, so its family is not generated: add the line ops/Unlisted.ops to korax_opgen_target(fam ...) in lib/CMakeLists.txt"
  "lib/ops/Alone.cpp: its family has no definition file, so its header korax/AloneOps.h is not generated: write lib/ops/Alone.ops and add the line ops/Alone.ops to korax_opgen_target(fam ...) in lib/CMakeLists.txt")
if(rc EQUAL 0)
  message(FATAL_ERROR "the configuration passed: ${err}")
endif()
foreach(text IN LISTS expected)
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not named: ${text}\nin: ${err}")
  endif()
endforeach()
foreach(right lib/ops/Listed lib/ops/Shapes)
  string(FIND "${err}" "${right}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${right} is named: ${err}")
  endif()
endforeach()

file(REMOVE ${src}/lib/ops/Alone.cpp)
configure("ops/Listed.ops ops/Unlisted.ops")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the configuration failed: ${err}")
endif()
