# `cmake --install` lays out what the packages hold (scripts/package.sh
# makes them from this layout).
#
# Linux (the native tree): mksfx in bin, both stubs side by side in
# lib/kelvorsfx, where mksfx looks for them (../lib/kelvorsfx from its own
# folder), the man page and the guide. The Windows stub comes from the cross
# tree's products (KELVOR_WIN32_DIST, the project's dist/); a native tree
# installed before the cross tree was built leaves it
# out. The stubs are images that mksfx reads, never run from there, so they
# are installed as data.
#
# Windows (the cross tree): one folder with mksfx.exe, kelvorsfx.exe and the
# guide; mksfx.exe finds the stub beside itself.
set(KELVOR_GUIDE ${PROJECT_SOURCE_DIR}/docs/mksfx-guide.md)
if(KELVOR_HOST STREQUAL win32)
  install(PROGRAMS $<TARGET_FILE:mksfx> $<TARGET_FILE:kelvorsfx> DESTINATION .)
  install(FILES ${KELVOR_GUIDE} DESTINATION .)
else()
  set(KELVOR_STUB_DIR lib/kelvorsfx)
  install(TARGETS mksfx RUNTIME DESTINATION bin)
  install(FILES $<TARGET_FILE:kelvorsfx> DESTINATION ${KELVOR_STUB_DIR})
  install(FILES ${KELVOR_WIN32_STUB} DESTINATION ${KELVOR_STUB_DIR} OPTIONAL)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/mksfx.1 DESTINATION share/man/man1)
  install(FILES ${KELVOR_GUIDE} DESTINATION share/doc/kelvorsfx)
endif()
