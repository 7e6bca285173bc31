# cmake --install BUILD --prefix P: the programs in P/bin, the viewers' files
# in P/share/quarvis (web/, and of the npm packages what the viewers load:
# X_ITE's script, style sheet, components, images, font and WebAssembly
# library; three.js's module build and its add-ons; uPlot's module and
# style sheet). The programs find them there relative to their own folder
# (src/common/viewer_files.h). The npm packages come from 'npm ci' in the
# source tree.

install(TARGETS quarvis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every file of the viewers, whatever folders they come in.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/web/ DESTINATION ${QUARVIS_DATA_DESTINATION}/web)

set(QUARVIS_XITE_DIST ${CMAKE_SOURCE_DIR}/node_modules/x_ite/dist)
set(QUARVIS_THREE_PACKAGE ${CMAKE_SOURCE_DIR}/node_modules/three)
set(QUARVIS_UPLOT_PACKAGE ${CMAKE_SOURCE_DIR}/node_modules/uplot)
# Without the npm packages the installed viewers could not run: say so
# before anything of them is missing.
install(CODE "
  foreach(file \"${QUARVIS_XITE_DIST}/x_ite.min.js\" \"${QUARVIS_THREE_PACKAGE}/build/three.module.js\"
               \"${QUARVIS_UPLOT_PACKAGE}/dist/uPlot.esm.js\")
    if(NOT EXISTS \"\${file}\")
      message(FATAL_ERROR \"\${file} is missing: run 'npm ci' in ${CMAKE_SOURCE_DIR}, then install again\")
    endif()
  endforeach()")

set(QUARVIS_XITE_DESTINATION ${QUARVIS_DATA_DESTINATION}/x_ite)
install(FILES ${QUARVIS_XITE_DIST}/x_ite.min.js ${QUARVIS_XITE_DIST}/x_ite.css ${QUARVIS_XITE_DIST}/LICENSE.md
        DESTINATION ${QUARVIS_XITE_DESTINATION})
install(DIRECTORY ${QUARVIS_XITE_DIST}/assets/components/ DESTINATION ${QUARVIS_XITE_DESTINATION}/assets/components
        FILES_MATCHING PATTERN "*.min.js")
install(DIRECTORY ${QUARVIS_XITE_DIST}/assets/images/ DESTINATION ${QUARVIS_XITE_DESTINATION}/assets/images
        FILES_MATCHING PATTERN "*.svg")
install(DIRECTORY ${QUARVIS_XITE_DIST}/assets/fonts/PT_Sans/ DESTINATION ${QUARVIS_XITE_DESTINATION}/assets/fonts/PT_Sans)
install(FILES ${QUARVIS_XITE_DIST}/assets/lib/mikktspace_bg.wasm DESTINATION ${QUARVIS_XITE_DESTINATION}/assets/lib)
install(FILES ${QUARVIS_XITE_DIST}/assets/linetype/linetypes.png DESTINATION ${QUARVIS_XITE_DESTINATION}/assets/linetype)

# three.js: the module build the import maps name, and all its add-ons
# (loaders, controls, decoders: 11 MB), so that a viewer may import any.
set(QUARVIS_THREE_DESTINATION ${QUARVIS_DATA_DESTINATION}/three)
install(FILES ${QUARVIS_THREE_PACKAGE}/LICENSE ${QUARVIS_THREE_PACKAGE}/package.json
        DESTINATION ${QUARVIS_THREE_DESTINATION})
install(DIRECTORY ${QUARVIS_THREE_PACKAGE}/build/ DESTINATION ${QUARVIS_THREE_DESTINATION}/build
        FILES_MATCHING PATTERN "three.module*.js" PATTERN "three.core*.js")
install(DIRECTORY ${QUARVIS_THREE_PACKAGE}/examples/jsm/ DESTINATION ${QUARVIS_THREE_DESTINATION}/examples/jsm)

# uPlot, the glTF viewer's plots over time: its module and style sheet.
install(FILES ${QUARVIS_UPLOT_PACKAGE}/LICENSE ${QUARVIS_UPLOT_PACKAGE}/package.json
        DESTINATION ${QUARVIS_DATA_DESTINATION}/uplot)
install(FILES ${QUARVIS_UPLOT_PACKAGE}/dist/uPlot.esm.js ${QUARVIS_UPLOT_PACKAGE}/dist/uPlot.min.css
        DESTINATION ${QUARVIS_DATA_DESTINATION}/uplot/dist)

# A Debian package of the same files: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME quarvis)
set(CPACK_PACKAGE_VENDOR "Quarvis")
set(CPACK_PACKAGE_CONTACT "Quarvis developers <quarvis@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LS-DYNA decks, histories and d3plot databases to VRML, X3D and glTF scenes")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
