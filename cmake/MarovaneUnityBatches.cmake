# Unity files of the test programs. A test program is given its sources in groups (one ctest entry each); the
# groups are packed, in the order they come, into batches of about a program's MAROVANE_UNITY_LINES lines of
# source, and each batch is compiled as one unity file. A group is never split over two batches, so a group's
# sources still see each other as they did when each group was a unity file of its own; names in anonymous
# namespaces must be unique across a program, as they are across the library.
#
# marovane_unity_group(<target> <group> <sources>...): records a group of <target>'s sources (already added to
# it). The groups are packed once the whole tree is configured, so a folder added later still joins the batches.
function(marovane_unity_group target group)
  set(lines 0)
  foreach(source IN LISTS ARGN)
    if(source MATCHES "\\.cpp$")
      file(READ "${source}" text)
      string(REGEX MATCHALL "\n" newlines "${text}")
      list(LENGTH newlines count)
      math(EXPR lines "${lines} + ${count}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MAROVANE_UNITY_GROUPS_${target} "${group}")
  set_property(GLOBAL PROPERTY MAROVANE_UNITY_GROUP_SOURCES_${group} "${ARGN}")
  set_property(GLOBAL PROPERTY MAROVANE_UNITY_GROUP_LINES_${group} "${lines}")
  get_property(packing GLOBAL PROPERTY MAROVANE_UNITY_PACKING_${target})
  if(NOT packing)
    set_property(GLOBAL PROPERTY MAROVANE_UNITY_PACKING_${target} ON)
    # A deferred call's arguments are read when it runs: the target's name goes in now, as text.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL marovane_unity_pack [[${target}]])")
  endif()
endfunction()

# Packs <target>'s recorded groups into batches: the next group opens a new batch when it would take the current
# one past the target's MAROVANE_UNITY_LINES.
function(marovane_unity_pack target)
  get_target_property(budget ${target} MAROVANE_UNITY_LINES)
  get_property(groups GLOBAL PROPERTY MAROVANE_UNITY_GROUPS_${target})
  set(batch 1)
  set(filled 0)
  foreach(group IN LISTS groups)
    get_property(sources GLOBAL PROPERTY MAROVANE_UNITY_GROUP_SOURCES_${group})
    get_property(lines GLOBAL PROPERTY MAROVANE_UNITY_GROUP_LINES_${group})
    math(EXPR after "${filled} + ${lines}")
    if(filled GREATER 0 AND after GREATER budget)
      math(EXPR batch "${batch} + 1")
      set(after ${lines})
    endif()
    set(filled ${after})
    set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${target}_${batch}")
  endforeach()
endfunction()
