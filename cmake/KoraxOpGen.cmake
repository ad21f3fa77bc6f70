# Generation of operation classes from definition files (see docs/op-definitions.md).
#
# korax_opgen_target(<target> <defs-file>... VOCABULARY <rows-file> [SHAPES <shapes-file>...])
#   The definition files are read against the VOCABULARY rows (lib/dialect/Vocabulary.ops), which
#   name their constraints and enumerations. The SHAPES files hold shared shapes that definition
#   files import (`import Shapes`); they generate nothing. Every generation step depends on the
#   rows and on the shapes.
#   For each definition file <Family>.ops (or <Family>Ops.ops) writes, in the current binary
#   directory,
#     include/korax/<Family>Ops.h       the public header, described by the file's leading comment
#     include/korax/<Family>Ops.h.inc   the class declarations (included by the public header)
#     opgen/<Family>Ops.cpp             the family's source, compiled into <target>; it also
#                                       instantiates the registration of the family's classes
#     opgen/<Family>Ops.cpp.inc         descriptors and members (included by the source)
#   and, over all the files given,
#     opgen/KORAXOpsRegistry.inc        the classes in registration order
#     opgen/korax/KORAXOpsAll.h.inc     includes of every family's public header, and those
#                                       instantiations declared extern
#   The outputs become sources of <target>; its include path gets include/ (public) and opgen/
#   (private, so that the registration files of one target are not seen by another).
#
# korax_opgen_require_listed(<target> <dir>)
#   Fails the configuration, naming the file and what to add, for each definition file in <dir>
#   or a folder below it that no korax_opgen_target call lists (among its definition files or
#   after SHAPES; a file without a `family` line, which holds shapes, is told to go after SHAPES),
#   for each <Family>.cpp there without its family's definition file (<Family>.ops or
#   <Family>Ops.ops) beside it, and for each listed family whose `builder` statements (in its rows
#   or in the shapes they use, its own or imported) declare builds while no <Family>.cpp beside
#   its file defines them. Without the check a family left out of the list is silently not
#   generated: its operations are unknown to the dialect and its source does not find its header;
#   a missing source shows only as the linker's undefined references. Paths are compared as real
#   paths, so a file listed through a link to its folder is listed. <target> is the target whose
#   call the message tells to add the line to; the call must come before this one.
#
# korax_opgen_glob(<var> <dir> <suffix>)
#   Sets <var> to the files below <dir> whose names end in .<suffix>, passing over every name on
#   the way that begins with '.': an editor's lock file (`.#Dot.ops`, a link to nowhere while a
#   buffer has unsaved changes), its backups and hidden folders are no sources. The family sources
#   of lib/ops are read with it, and so are the files korax_opgen_require_listed checks.
#
# The folders are read again at every build (CONFIGURE_DEPENDS), so that a file added is seen
# without running CMake by hand.
include_guard(GLOBAL)

function(korax_opgen_target target)
  cmake_parse_arguments(PARSE_ARGV 1 opgen "" "VOCABULARY" "SHAPES")
  if(NOT opgen_VOCABULARY)
    message(FATAL_ERROR "korax_opgen_target(${target}): the VOCABULARY rows are missing")
  endif()
  get_filename_component(rows ${opgen_VOCABULARY} ABSOLUTE)
  set(shapes)
  foreach(s ${opgen_SHAPES})
    get_filename_component(s ${s} ABSOLUTE)
    list(APPEND shapes ${s})
  endforeach()
  set(inc_dir ${CMAKE_CURRENT_BINARY_DIR}/include/korax)
  set(src_dir ${CMAKE_CURRENT_BINARY_DIR}/opgen)
  file(MAKE_DIRECTORY ${inc_dir} ${src_dir}/korax)
  set(outputs)
  set(defs)
  foreach(def ${opgen_UNPARSED_ARGUMENTS})
    get_filename_component(def ${def} ABSOLUTE)
    get_filename_component(stem ${def} NAME_WE)
    string(REGEX REPLACE "Ops$" "" family ${stem})
    set(header ${inc_dir}/${family}Ops.h)
    set(decls ${inc_dir}/${family}Ops.h.inc)
    set(source ${src_dir}/${family}Ops.cpp)
    set(members ${src_dir}/${family}Ops.cpp.inc)
    # One run of the generator reads the file once and writes the family's four files.
    add_custom_command(OUTPUT ${header} ${decls} ${source} ${members}
      COMMAND korax-opgen family --vocabulary ${rows} ${def} ${inc_dir}/${family}Ops
              ${src_dir}/${family}Ops
      DEPENDS korax-opgen ${rows} ${def} ${shapes}
      COMMENT "Generating the classes of ${family}")
    list(APPEND outputs ${header} ${decls} ${source} ${members})
    list(APPEND defs ${def})
  endforeach()
  # Kept as real paths, so that a file listed through a link to its folder is still found listed.
  foreach(file ${defs} ${shapes})
    file(REAL_PATH ${file} real)
    set_property(GLOBAL APPEND PROPERTY KORAX_OPGEN_LISTED ${real})
  endforeach()
  if(defs)
    set(registry ${src_dir}/KORAXOpsRegistry.inc)
    set(all ${src_dir}/korax/KORAXOpsAll.h.inc)
    add_custom_command(OUTPUT ${registry}
      COMMAND korax-opgen registry --vocabulary ${rows} ${registry} ${defs}
      DEPENDS korax-opgen ${rows} ${defs} ${shapes}
      COMMENT "Generating the operation registration list")
    add_custom_command(OUTPUT ${all}
      COMMAND korax-opgen includes --vocabulary ${rows} ${all} ${defs}
      DEPENDS korax-opgen ${rows} ${defs} ${shapes}
      COMMENT "Generating KORAXOpsAll.h.inc")
    list(APPEND outputs ${registry} ${all})
  endif()
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}/include>
    PRIVATE ${src_dir})
endfunction()

function(korax_opgen_glob var dir suffix)
  get_filename_component(dir ${dir} ABSOLUTE)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.${suffix})
  set(kept)
  foreach(file ${found})
    file(RELATIVE_PATH rel ${dir} ${file})
    if(NOT "/${rel}" MATCHES "/[.]")
      list(APPEND kept ${file})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# Sets <var> when the family of the definition file <def> has a `builder` statement: in a row's
# body, or in a shape that a row uses (by its `: SHAPE` or a `use`, also through other shapes),
# the file's own or one of a file it imports. Each such statement declares a build that only the
# family's source defines. Statements are read a line each: one that begins in the first column
# (`shape`, `op`, `}`, `family`) ends the body before it.
function(_korax_opgen_has_builders var def)
  get_filename_component(folder ${def} DIRECTORY)
  set(files ${def})
  set(read)
  set(used)
  set(builds)
  while(files)
    list(POP_FRONT files file)
    if(file IN_LIST read OR NOT EXISTS ${file})
      continue()
    endif()
    list(APPEND read ${file})
    file(STRINGS ${file} lines)
    set(body "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "#.*" "" line "${line}")
      if(line MATCHES "^import[ \t]+([A-Za-z0-9_]+)")
        list(APPEND files ${folder}/${CMAKE_MATCH_1}.ops)
      elseif(line MATCHES "^shape[ \t]+([A-Za-z0-9_]+)")
        set(body ${CMAKE_MATCH_1})
        set(uses_${body})
      elseif(line MATCHES "^op[ \t]")
        set(body ":row")
        if(line MATCHES "\"[ \t]*:[ \t]*([A-Za-z0-9_]+)")
          list(APPEND used ${CMAKE_MATCH_1})
        endif()
      elseif(line MATCHES "^[^ \t]")
        set(body "")
      endif()
      if(body STREQUAL "")
        continue()
      elseif(line MATCHES "(^|{)[ \t]*builder[ \t]*[(]")
        if(body STREQUAL ":row")
          set(${var} TRUE PARENT_SCOPE)
          return()
        endif()
        list(APPEND builds ${body})
      elseif(line MATCHES "(^|{)[ \t]*use[ \t]+([A-Za-z0-9_]+)")
        if(body STREQUAL ":row")
          list(APPEND used ${CMAKE_MATCH_2})
        else()
          list(APPEND uses_${body} ${CMAKE_MATCH_2})
        endif()
      endif()
    endforeach()
  endwhile()
  # The shapes the rows use, and those that they use in turn.
  set(seen)
  while(used)
    list(POP_FRONT used shape)
    if(shape IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${shape})
    if(shape IN_LIST builds)
      set(${var} TRUE PARENT_SCOPE)
      return()
    endif()
    list(APPEND used ${uses_${shape}})
  endwhile()
  set(${var} FALSE PARENT_SCOPE)
endfunction()

function(korax_opgen_require_listed target dir)
  get_filename_component(dir ${dir} ABSOLUTE)
  get_property(listed GLOBAL PROPERTY KORAX_OPGEN_LISTED)
  file(RELATIVE_PATH cmake_file ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  korax_opgen_glob(defs ${dir} ops)
  korax_opgen_glob(sources ${dir} cpp)
  foreach(file ${defs})
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
    file(RELATIVE_PATH line ${CMAKE_CURRENT_SOURCE_DIR} ${file})
    file(REAL_PATH ${file} real)
    if(NOT real IN_LIST listed)
      # A file without a `family` line holds shapes, which are imported, not generated.
      set(family TRUE)
      if(EXISTS ${file})
        file(STRINGS ${file} family REGEX "^[ \t]*family[ \t]")
      endif()
      if(family)
        message(SEND_ERROR "${shown}: no korax_opgen_target lists this definition file, so its "
          "family is not generated: add the line ${line} to korax_opgen_target(${target} ...) in "
          "${cmake_file}")
      else()
        message(SEND_ERROR "${shown}: no korax_opgen_target lists this file of shapes, so a "
          "change to it regenerates nothing: add ${line} after SHAPES in "
          "korax_opgen_target(${target} ...) in ${cmake_file}")
      endif()
      continue()
    endif()
    # A listed family whose builder statements declare builds needs its source beside it.
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(stem ${file} NAME_WE)
    string(REGEX REPLACE "Ops$" "" family ${stem})
    if(NOT EXISTS ${folder}/${family}.cpp)
      _korax_opgen_has_builders(builders ${file})
      if(builders)
        file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${folder}/${family}.cpp)
        message(SEND_ERROR "${shown}: the family's builder statements declare builds that no "
          "source defines, so the link fails: write ${source}, which includes "
          "korax/${family}Ops.h and defines each build (see A builder's body in "
          "docs/op-definitions.md)")
      endif()
    endif()
  endforeach()
  # A source beside its family's definition file is right when that file is listed, and named
  # above when it is not.
  foreach(file ${sources})
    get_filename_component(folder ${file} DIRECTORY)
    get_filename_component(stem ${file} NAME_WE)
    if(NOT EXISTS ${folder}/${stem}.ops AND NOT EXISTS ${folder}/${stem}Ops.ops)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
      file(RELATIVE_PATH def ${PROJECT_SOURCE_DIR} ${folder}/${stem}.ops)
      file(RELATIVE_PATH line ${CMAKE_CURRENT_SOURCE_DIR} ${folder}/${stem}.ops)
      message(SEND_ERROR "${shown}: its family has no definition file, so its header "
        "korax/${stem}Ops.h is not generated: write ${def} and add the line ${line} to "
        "korax_opgen_target(${target} ...) in ${cmake_file}")
    endif()
  endforeach()
endfunction()
