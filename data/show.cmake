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

# Fontconfig and FreeType keep caches for the life of the process, which a sanitized build's
# leak check would report as a failed build step.
add_custom_command(OUTPUT ${card_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${card_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:title_cards> ${card_dir} ${card_texts}
  DEPENDS title_cards ${card_texts}
  COMMENT "Rendering the six title cards"
  VERBATIM)

set(show_cpp ${CMAKE_CURRENT_BINARY_DIR}/show_streams.cpp)
add_custom_command(OUTPUT ${show_cpp}
  COMMAND $<TARGET_FILE:showc> ${CMAKE_CURRENT_SOURCE_DIR}/show.txt --images ${card_dir} --cpp ${show_cpp}
  DEPENDS showc ${CMAKE_CURRENT_SOURCE_DIR}/show.txt ${card_pngs}
  COMMENT "Compiling the show description data/show.txt"
  VERBATIM)
target_sources(show_data PRIVATE ${show_cpp})

# The tests compile the show text themselves and find the cards here.
set(SHOW_TEXT_FILE ${CMAKE_CURRENT_SOURCE_DIR}/show.txt CACHE INTERNAL "the built-in show text")
set(SHOW_CARD_DIR ${card_dir} CACHE INTERNAL "the rendered title cards")
add_custom_target(title_card_pngs DEPENDS ${card_pngs})
