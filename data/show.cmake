# Build rules of the built-in show: the title cards rendered from their text, then the show text
# compiled with them into the four embedded streams (data/show_streams.h declares them).
set(card_texts
  ${CMAKE_CURRENT_SOURCE_DIR}/title_cards/card_0.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/title_cards/card_1.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/title_cards/card_2.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/title_cards/card_3.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/title_cards/card_4.txt
  ${CMAKE_CURRENT_SOURCE_DIR}/title_cards/card_5.txt)
set(card_dir ${CMAKE_CURRENT_BINARY_DIR}/title_cards)
set(card_pngs)
foreach(text ${card_texts})
  get_filename_component(name ${text} NAME_WE)
  list(APPEND card_pngs ${card_dir}/${name}.png)
endforeach()

# One command renders the cards and compiles the show with them: a custom command's outputs
# must belong to one target only, or a parallel build runs it twice at once and the compiler
# reads a card while it is still being written. Fontconfig and FreeType keep caches for the
# life of the process, which a sanitized build's leak check would report as a failed step.
set(show_cpp ${CMAKE_CURRENT_BINARY_DIR}/show_streams.cpp)
add_custom_command(OUTPUT ${show_cpp} ${card_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${card_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:title_cards> ${card_dir} ${card_texts}
  COMMAND $<TARGET_FILE:showc> ${CMAKE_CURRENT_SOURCE_DIR}/show.txt --images ${card_dir} --cpp ${show_cpp}
  DEPENDS title_cards showc ${card_texts} ${CMAKE_CURRENT_SOURCE_DIR}/show.txt
  COMMENT "Rendering the title cards and compiling the show description data/show.txt"
  VERBATIM)
target_sources(show_data PRIVATE ${show_cpp})

# The tests compile the show text themselves and find the cards here.
set(SHOW_TEXT_FILE ${CMAKE_CURRENT_SOURCE_DIR}/show.txt CACHE INTERNAL "the built-in show text")
set(SHOW_CARD_DIR ${card_dir} CACHE INTERNAL "the rendered title cards")
# Targets that read the cards wait for show_data, which renders them.
add_custom_target(title_card_pngs)
add_dependencies(title_card_pngs show_data)
