# Generation of the dialect's vocabulary from its rows (see docs/op-definitions.md).
#
# korax_vocabulary_target(<target> <rows-file>)
#   Writes, in the current binary directory,
#     include/korax/KORAXEnums.h.inc, KORAXAttributes.h.inc
#         the enumerations and their attribute classes (included by the public headers of the
#         same names, installed with them)
#     vocabulary/KORAXConstraints.h.inc, KORAXConstraintTables.inc, KORAXConstraintList.inc,
#     KORAXEnums.cpp.inc, KORAXAttributes.cpp.inc
#         the constraint functions' declarations, the constraint tables and the instantiation
#         lists, the case tables and conversions, the attribute members (included by lib/dialect)
#   The outputs become sources of <target>; its include path gets include/ and vocabulary/ (both
#   public in the build tree, as the tests include the library's private headers).
include_guard(GLOBAL)

function(korax_vocabulary_target target rows)
  get_filename_component(rows ${rows} ABSOLUTE)
  set(inc_dir ${CMAKE_CURRENT_BINARY_DIR}/include)
  set(src_dir ${CMAKE_CURRENT_BINARY_DIR}/vocabulary)
  file(MAKE_DIRECTORY ${inc_dir}/korax ${src_dir})
  set(outputs
    ${inc_dir}/korax/KORAXEnums.h.inc
    ${inc_dir}/korax/KORAXAttributes.h.inc
    ${src_dir}/KORAXConstraints.h.inc
    ${src_dir}/KORAXConstraintTables.inc
    ${src_dir}/KORAXConstraintList.inc
    ${src_dir}/KORAXEnums.cpp.inc
    ${src_dir}/KORAXAttributes.cpp.inc)
  add_custom_command(OUTPUT ${outputs}
    COMMAND korax-opgen vocabulary ${rows} ${inc_dir} ${src_dir}
    DEPENDS korax-opgen ${rows}
    COMMENT "Generating the enumerations, attributes and constraint tables")
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${inc_dir}>
    $<BUILD_INTERFACE:${src_dir}>)
endfunction()
