# The title page: data/title_screen.txt stored bit-inverted as TRAMBELO.SCT
# next to the trambelo binary, rebuilt whenever the text changes.
set(TRAM_TITLE_SOURCE ${PROJECT_SOURCE_DIR}/data/title_screen.txt)
set(TRAM_TITLE_FILE ${CMAKE_BINARY_DIR}/TRAMBELO.SCT)
add_custom_command(
  OUTPUT ${TRAM_TITLE_FILE}
  COMMAND titlepage ${TRAM_TITLE_SOURCE} ${TRAM_TITLE_FILE}
  DEPENDS titlepage ${TRAM_TITLE_SOURCE}
  COMMENT "Storing the title page as TRAMBELO.SCT")
add_custom_target(title_screen ALL DEPENDS ${TRAM_TITLE_FILE})
add_dependencies(trambelo title_screen)
