# velkor_room(TARGET FOLDER [SUBFOLDERS sub...] [HEADERS header...])
#
# Gives TARGET the headers of its room and nothing else: they are reached as
# "FOLDER/name.h" through a folder of the build tree that holds links to
# them alone, the target's include root. A library passes its root on to
# the targets that link it, so that a room sees exactly the rooms below it
# in the link graph: including a header of a room it does not link fails to
# compile. The headers are FOLDER/*.h and SUBFOLDER/*.h, or the HEADERS
# named (for two libraries in one folder). A target may have several
# rooms, one call each.
function(velkor_room target folder)
  cmake_parse_arguments(ROOM "" "" "SUBFOLDERS;HEADERS" ${ARGN})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  set(root ${CMAKE_BINARY_DIR}/rooms/${target})
  set(headers ${ROOM_HEADERS})
  if(NOT headers)
    foreach(sub . ${ROOM_SUBFOLDERS})
      file(GLOB found CONFIGURE_DEPENDS RELATIVE ${source} ${source}/${sub}/*.h)
      list(APPEND headers ${found})
    endforeach()
  endif()
  file(REMOVE_RECURSE ${root}/${folder})
  foreach(header IN LISTS headers)
    cmake_path(SET link NORMALIZE ${root}/${folder}/${header})
    cmake_path(GET link PARENT_PATH parent)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${source}/${header} ${link} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL EXECUTABLE)
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
