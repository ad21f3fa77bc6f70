# korax_opgen_require_listed and korax_opgen_glob on a project of their own, in WORK with
# GENERATOR. Configured first with files left out, the configuration fails naming each of them
# with what to add, and names none of the files that are right: a family's source beside its
# <Family>Ops.ops, a file listed through a link to its folder, an editor's lock files. Once all is
# put right it passes, and the family sources are those below the folder whose names do not begin
# with '.'. A build after a definition file is added runs the configuration again, which fails
# naming the file.
#
#   cmake -DKORAX_OPGEN_CMAKE=FILE -DWORK=DIR -DGENERATOR=NAME -P RequireListed.cmake
cmake_policy(VERSION 3.25)
set(src ${WORK}/src)
set(ops ${src}/lib/ops)
file(REMOVE_RECURSE ${WORK})

# The files of lib/ops, each name followed by its text.
set(files
  Listed.ops "family Listed\n"
  Listed.cpp ""
  PairOps.ops "family Pair\n"
  Pair.cpp ""
  Linked.ops "family Linked\n"
  Unlisted.ops "family Unlisted\n"
  extra/Deep.ops "family Deep\n"
  extra/Deep.cpp ""
  Alone.cpp ""
  # Shared shapes: one with a builder, one that uses it. More.ops is a second file of shapes.
  Shapes.ops "shape Ident {\n  builder (vyra::Type res)\n}\nshape Wrap {\n  use Ident\n}\n"
  More.ops "# Shapes of its own.\nshape Other {\n  pure\n}\n"
  # Builders in a row's body (after a comment in the first column) and through an imported
  # shape's use need a source; one in a shape that no row uses does not, nor one whose source is
  # there.
  Built.ops "family Built\nop BuiltOp \"p.built\" {\n# The extra builder.\n\
  builder (vyra::Type res)\n}\n"
  Wrapped.ops "family Wrapped\nimport Shapes\nop WrappedOp \"p.wrapped\" : Wrap\n"
  Idle.ops "family Idle\nimport Shapes\nshape Own {\n  builder (vyra::Type res)\n}\n\
op IdleOp \"p.idle\" {\n  use Other\n}\n"
  Kept.ops "family Kept\nshape Own {\n  builder (vyra::Type res)\n}\n\
op KeptOp \"p.kept\" {\n  use Own\n}\n"
  Kept.cpp "")
while(files)
  list(POP_FRONT files name text)
  file(WRITE ${ops}/${name} "${text}")
endwhile()
# Emacs's lock files, links to nowhere while a buffer has unsaved changes.
file(CREATE_LINK nobody@host.1234 ${ops}/.\#Listed.ops SYMBOLIC)
file(CREATE_LINK nobody@host.1234 ${ops}/.\#Listed.cpp SYMBOLIC)
# The folder of definition files under a second name.
file(CREATE_LINK ops ${src}/lib/defs SYMBOLIC)

# Configures the project with `defs` listed and `shapes` after SHAPES, checking the folder `dir`;
# `rc` and `err` (its blanks and line breaks made one space) are set in the caller. The family
# sources that korax_opgen_glob finds go to sources.txt in the build, relative to lib/ops.
function(configure defs shapes dir)
  file(WRITE ${src}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(probe CXX)
add_subdirectory(lib)
")
  file(WRITE ${src}/lib/CMakeLists.txt "add_library(fam STATIC)
add_custom_target(idle)
include(${KORAX_OPGEN_CMAKE})
korax_opgen_target(fam ${defs} VOCABULARY Vocabulary.ops SHAPES ${shapes})
korax_opgen_require_listed(fam ${dir})
korax_opgen_glob(sources ops cpp)
set(names)
foreach(file \${sources})
  file(RELATIVE_PATH name ${ops} \${file})
  list(APPEND names \${name})
endforeach()
file(WRITE \${PROJECT_BINARY_DIR}/sources.txt \"\${names}\")
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK}/build -G ${GENERATOR}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE text)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  set(rc ${result} PARENT_SCOPE)
  set(err "${text}" PARENT_SCOPE)
endfunction()

# Fails unless each of `texts` stands in `err`.
function(expect_named)
  foreach(text IN LISTS ARGN)
    string(FIND "${err}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "not named: ${text}\nin: ${err}")
    endif()
  endforeach()
endfunction()

configure("ops/Listed.ops ops/PairOps.ops defs/Linked.ops ops/Built.ops ops/Wrapped.ops \
ops/Idle.ops ops/Kept.ops" ops/Shapes.ops ops)
if(rc EQUAL 0)
  message(FATAL_ERROR "the configuration passed: ${err}")
endif()
expect_named(
  "lib/ops/Unlisted.ops: no korax_opgen_target lists this definition file, so its family is not generated: add the line ops/Unlisted.ops to korax_opgen_target(fam ...) in lib/CMakeLists.txt"
  "lib/ops/extra/Deep.ops: no korax_opgen_target lists this definition file, so its family is not generated: add the line ops/extra/Deep.ops to korax_opgen_target(fam ...) in lib/CMakeLists.txt"
  "lib/ops/More.ops: no korax_opgen_target lists this file of shapes, so a change to it regenerates nothing: add ops/More.ops after SHAPES in korax_opgen_target(fam ...) in lib/CMakeLists.txt"
  "lib/ops/Alone.cpp: its family has no definition file, so its header korax/AloneOps.h is not generated: write lib/ops/Alone.ops and add the line ops/Alone.ops to korax_opgen_target(fam ...) in lib/CMakeLists.txt"
  "lib/ops/Built.ops: the family's builder statements declare builds that no source defines, so the link fails: write lib/ops/Built.cpp, which includes korax/BuiltOps.h and defines each build (see A builder's body in docs/op-definitions.md)"
  "lib/ops/Wrapped.ops: the family's builder statements declare builds that no source defines, so the link fails: write lib/ops/Wrapped.cpp,")
foreach(right Listed PairOps Pair.cpp Linked Shapes Idle Kept extra/Deep.cpp .\#
    "More.ops: no korax_opgen_target lists this definition")
  string(FIND "${err}" "lib/ops/${right}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "lib/ops/${right} is named: ${err}")
  endif()
endforeach()

file(REMOVE ${ops}/Alone.cpp)
file(WRITE ${ops}/Built.cpp "")
file(WRITE ${ops}/Wrapped.cpp "")
# Checked through a link to it, the folder holds the same files listed.
configure("ops/Listed.ops ops/PairOps.ops ops/Linked.ops ops/Built.ops ops/Wrapped.ops \
ops/Idle.ops ops/Kept.ops ops/Unlisted.ops ops/extra/Deep.ops" "ops/Shapes.ops ops/More.ops" defs)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the configuration through lib/defs failed: ${err}")
endif()

configure("ops/Listed.ops ops/PairOps.ops defs/Linked.ops ops/Built.ops ops/Wrapped.ops \
ops/Idle.ops ops/Kept.ops ops/Unlisted.ops ops/extra/Deep.ops" "ops/Shapes.ops ops/More.ops" ops)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the configuration failed: ${err}")
endif()
file(READ ${WORK}/build/sources.txt sources)
if(NOT sources STREQUAL "Built.cpp;Kept.cpp;Listed.cpp;Pair.cpp;Wrapped.cpp;extra/Deep.cpp")
  message(FATAL_ERROR "the family sources are ${sources}")
endif()

# A build after a definition file is added finds it, without CMake run by hand.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target idle
  RESULT_VARIABLE rc OUTPUT_VARIABLE err ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the build failed: ${err}")
endif()
file(WRITE ${ops}/New.ops "family New\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build --target idle
  RESULT_VARIABLE rc OUTPUT_VARIABLE err ERROR_VARIABLE err)
string(REGEX REPLACE "[ \n]+" " " err "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the build passed with lib/ops/New.ops unlisted: ${err}")
endif()
expect_named("lib/ops/New.ops: no korax_opgen_target lists this definition file")
