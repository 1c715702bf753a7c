# The glyph font for invisible characters, built from its Python source with fontTools.
# fontTools is installed for the system interpreter, not for whatever python3 comes
# first on PATH.
set(SORVANE_FONT_PYTHON "/usr/bin/python3" CACHE FILEPATH "Python with fontTools, for the glyph font")
set(wispglyph_source "${CMAKE_CURRENT_LIST_DIR}/wispglyph2.py")
set(wispglyph_output "${SORVANE_RESOURCES_DIR}/Wispglyph2-R.otf")
add_custom_command(OUTPUT "${wispglyph_output}"
  COMMAND "${SORVANE_FONT_PYTHON}" "${wispglyph_source}" "${wispglyph_output}"
  DEPENDS "${wispglyph_source}"
  COMMENT "Building the glyph font Wispglyph2-R.otf"
  VERBATIM)
list(APPEND SORVANE_GENERATED_RESOURCES "${wispglyph_output}")
