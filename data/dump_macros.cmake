# The dump-request macros: data/dump_macros.sxt copied as TRAMBELO.SXT next to the
# trambelo binary, again whenever the source changes.
set(TRAM_MACRO_SOURCE ${PROJECT_SOURCE_DIR}/data/dump_macros.sxt)
set(TRAM_MACRO_FILE ${CMAKE_BINARY_DIR}/TRAMBELO.SXT)
add_custom_command(
  OUTPUT ${TRAM_MACRO_FILE}
  COMMAND ${CMAKE_COMMAND} -E copy ${TRAM_MACRO_SOURCE} ${TRAM_MACRO_FILE}
  DEPENDS ${TRAM_MACRO_SOURCE}
  COMMENT "Installing the dump-request macros as TRAMBELO.SXT")
add_custom_target(dump_macros ALL DEPENDS ${TRAM_MACRO_FILE})
add_dependencies(trambelo dump_macros)
