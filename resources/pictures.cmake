# The strip's pictures: each PDF of resources/bundle/ is copied as it is (the
# CMakeLists' plain copy) and also rendered into the rasters the program draws, one
# per screen density (platform/qt/PictureFile.h), by the build tool
# render_picture_rasters.
file(GLOB picture_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bundle/*.pdf")
foreach(pdf IN LISTS picture_sources)
  get_filename_component(stem "${pdf}" NAME_WE)
  set(rasters "${SORVANE_RESOURCES_DIR}/${stem}@1x.rgba" "${SORVANE_RESOURCES_DIR}/${stem}@2x.rgba")
  add_custom_command(OUTPUT ${rasters}
    COMMAND render_picture_rasters "${pdf}" "${SORVANE_RESOURCES_DIR}"
    DEPENDS "${pdf}" render_picture_rasters
    COMMENT "Rendering the picture rasters of ${stem}"
    VERBATIM)
  list(APPEND SORVANE_GENERATED_RESOURCES ${rasters})
endforeach()
