# One library per subsystem, its sources found by glob so that a new file needs no edit
# here. A room is a static library unless it is SHARED: a room whose state the game and the
# render-driver plug-in must share is a shared library beside the game, so that the process
# holds one copy of it. A room without sources yet is an interface library that still
# carries its include path and dependencies.
function(tavrinel_room name)
  cmake_parse_arguments(ROOM "SHARED" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    if(ROOM_SHARED)
      add_library(${name} SHARED ${sources})
    else()
      add_library(${name} STATIC ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ROOM_DEPS} PRIVATE ${ROOM_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ROOM_DEPS} ${ROOM_PRIVATE_DEPS})
  endif()
endfunction()
