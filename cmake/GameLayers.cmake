# The game's folders stand in layers, bottom up:
#   the foundation  engine, records, cloud, framework, presentation
#   the village     the game root and the village under it
#   the subsystems  login, raid, spin, quests: beside each other, none uses another
#   the wiring      scenes and app, which may use everything
# The game root drives the subsystems through small interfaces of the village that the scene
# builders hand it, and what two subsystems share lives in a layer below both.
#
# mv_check_game_layers() stops the configure when a library of a folder below the wiring links
# a folder that is not below its own, or when one of the folder's files includes a header of
# one. It reads the link lines of the targets each folder made and the quoted includes of its
# sources, so call it once every folder has been added.

set(MV_LAYER_FOUNDATION src/engine src/records src/cloud src/framework src/presentation)
set(MV_LAYER_VILLAGE src/village)
set(MV_LAYER_SUBSYSTEMS src/login src/raid src/spin src/quests)
set(MV_LAYER_WIRING src/scenes src/app)

# The folders `folder` must not use, in `out`.
function(_mv_forbidden_for folder out)
  if(folder IN_LIST MV_LAYER_FOUNDATION)
    set(forbidden ${MV_LAYER_VILLAGE} ${MV_LAYER_SUBSYSTEMS} ${MV_LAYER_WIRING})
  elseif(folder IN_LIST MV_LAYER_VILLAGE)
    set(forbidden ${MV_LAYER_SUBSYSTEMS} ${MV_LAYER_WIRING})
  elseif(folder IN_LIST MV_LAYER_SUBSYSTEMS)
    set(forbidden ${MV_LAYER_SUBSYSTEMS} ${MV_LAYER_WIRING})
    list(REMOVE_ITEM forbidden ${folder})
  else()
    set(forbidden "")
  endif()
  set(${out} "${forbidden}" PARENT_SCOPE)
endfunction()

# The top folder ("src/raid") of a path inside the source tree; empty for one outside src/.
function(_mv_top_folder path out)
  file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
  if(relative MATCHES "^(src/[^/]+)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

function(mv_check_game_layers)
  set(problems "")  # one line each
  foreach(folder IN LISTS MV_LAYER_FOUNDATION MV_LAYER_VILLAGE MV_LAYER_SUBSYSTEMS)
    if(NOT folder IN_LIST MV_FOLDERS)  # not part of this build (the fuzz targets')
      continue()
    endif()
    _mv_forbidden_for(${folder} forbidden)

    # Link lines of the folder's own targets.
    get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(linked ${target} LINK_LIBRARIES)
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      set(items ${linked} ${interface})
      list(REMOVE_DUPLICATES items)
      foreach(item IN LISTS items)
        if(NOT TARGET "${item}")
          continue()
        endif()
        get_target_property(aliased "${item}" ALIASED_TARGET)
        if(aliased)
          set(item "${aliased}")
        endif()
        get_target_property(imported "${item}" IMPORTED)
        if(imported)
          continue()
        endif()
        get_target_property(dir "${item}" SOURCE_DIR)
        _mv_top_folder("${dir}" used)
        if(used IN_LIST forbidden)
          string(APPEND problems "\n  ${target} (${folder}) links ${item} (${used})")
        endif()
      endforeach()
    endforeach()

    # Quoted includes of the folder's sources ("raid/FriendCity.h").
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h"
         "${CMAKE_SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
      foreach(line IN LISTS includes)
        string(REGEX MATCH "\"([A-Za-z0-9_]+)/" ignored "${line}")
        if("src/${CMAKE_MATCH_1}" IN_LIST forbidden)
          file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${source}")
          string(STRIP "${line}" line)
          string(APPEND problems "\n  ${shown}: ${line}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN MV_LAYER_FOUNDATION ", " foundation)
    list(JOIN MV_LAYER_SUBSYSTEMS ", " subsystems)
    message(FATAL_ERROR
      "A folder of the game uses one it must not:${problems}\n"
      "The foundation (${foundation}) stands below the village (src/village), and the village below "
      "the subsystems (${subsystems}), which stand beside each other: none of them uses another. "
      "Drive a subsystem through an interface of src/village that the scene builders hand over, "
      "and move a piece two subsystems share down into src/village or the foundation "
      "(the layers: cmake/GameLayers.cmake).")
  endif()
endfunction()
