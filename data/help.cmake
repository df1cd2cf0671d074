# The help texts: every data/help/*.txt compiled by helpc into TRAMBELO.HLP
# next to the trambelo binary, rebuilt whenever a source changes.
file(GLOB TRAM_HELP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/help/*.txt)
set(TRAM_HELP_FILE ${CMAKE_BINARY_DIR}/TRAMBELO.HLP)
add_custom_command(
  OUTPUT ${TRAM_HELP_FILE}
  COMMAND helpc ${TRAM_HELP_FILE} ${TRAM_HELP_SOURCES}
  DEPENDS helpc ${TRAM_HELP_SOURCES}
  COMMENT "Compiling the help texts into TRAMBELO.HLP")
add_custom_target(help_file ALL DEPENDS ${TRAM_HELP_FILE})
add_dependencies(trambelo help_file)
