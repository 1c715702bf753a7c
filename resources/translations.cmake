# Translations: resources/translations/*.ts compiled by lrelease into the bundle's
# Resources folder as *.qm (looked up by platform/qt/Translations).
find_program(SORVANE_LRELEASE lrelease
  HINTS /usr/lib/qt6/bin "${QT6_INSTALL_PREFIX}/bin" "${Qt6_DIR}/../../../bin"
  NO_DEFAULT_PATH)
if(NOT SORVANE_LRELEASE)
  find_program(SORVANE_LRELEASE NAMES lrelease-qt6 lrelease REQUIRED)
endif()
file(GLOB translation_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/translations/*.ts")
foreach(ts IN LISTS translation_sources)
  get_filename_component(base "${ts}" NAME_WE)
  set(qm "${SORVANE_RESOURCES_DIR}/${base}.qm")
  add_custom_command(OUTPUT "${qm}"
    COMMAND "${SORVANE_LRELEASE}" -silent "${ts}" -qm "${qm}"
    DEPENDS "${ts}" VERBATIM
    COMMENT "Compiling translation ${base}")
  list(APPEND SORVANE_GENERATED_RESOURCES "${qm}")
endforeach()
