# The content builder links FreeType for the font pictures, and runs at build time: it writes
# the whole runtime folder's content (archives, resource index, launcher page) and runs again
# whenever the builder itself changes.
find_package(Freetype REQUIRED)
find_package(Threads REQUIRED)
target_link_libraries(${tool_target} PRIVATE Freetype::Freetype Threads::Threads)

# The folder's top-level files are the command's outputs, so a deleted archive is made again.
set(content_stamp ${CMAKE_BINARY_DIR}/tools/content.stamp)
set(content_outputs ${content_stamp})
foreach(file menu.dat menufx.dat bitmaps.dat graphics.dat sound.dat Voice.dat resource.dat flag00.3ds launcher.ini)
  list(APPEND content_outputs ${TAVRINEL_RUN_DIR}/${file})
endforeach()
add_custom_command(
  OUTPUT ${content_outputs}
  COMMAND $<TARGET_FILE:${tool_target}> ${TAVRINEL_RUN_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${content_stamp}
  DEPENDS ${tool_target}
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the game content in ${TAVRINEL_RUN_DIR}"
  VERBATIM)
add_custom_target(game_content ALL DEPENDS ${content_outputs})
