# stage_texts.cmake — assembles the stage texts, the library text and the program indices
# (shaders/program_ids.h, generated) into show_shaders; any change to a .glsl file, the
# manifest, the uniform locations or the packer rebuilds them.
file(GLOB_RECURSE glsl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.glsl)
set(stage_manifest ${CMAKE_CURRENT_SOURCE_DIR}/stage_manifest.txt)
set(stage_packer ${PROJECT_SOURCE_DIR}/tools/shader_pack/pack_stage_texts.cmake)
set(uniform_locations ${CMAKE_CURRENT_SOURCE_DIR}/uniform_locations.h)
set(packed_sources ${CMAKE_CURRENT_BINARY_DIR}/stage_texts.cpp ${CMAKE_CURRENT_BINARY_DIR}/library_text.cpp
                   ${CMAKE_CURRENT_BINARY_DIR}/shaders/program_ids.h)

add_custom_command(
  OUTPUT ${packed_sources}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DMANIFEST=${stage_manifest}
          -DOUTPUT_DIR=${CMAKE_CURRENT_BINARY_DIR} -P ${stage_packer}
  DEPENDS ${glsl_sources} ${stage_manifest} ${stage_packer} ${uniform_locations}
  COMMENT "Assembling the GLSL stage texts"
  VERBATIM)
# The program indices alone, for the show tools, which need no stage text: the texts are
# assembled here first, so show_shaders finds them made.
add_custom_target(show_program_ids DEPENDS ${packed_sources})
add_dependencies(show_shaders show_program_ids)
target_sources(show_shaders PRIVATE ${packed_sources} ${CMAKE_CURRENT_SOURCE_DIR}/family_pieces.cpp)
target_compile_options(show_shaders PRIVATE ${SHOW_WARNINGS})
