# The build's `cmake --install` as a package would lay it out (DESTDIR into a scratch root): the
# menu entry, metainfo, man page and icons pass Debian's checkers, and the installed binary plays
# from another directory on the assets beside its prefix. The .deb itself (lintian included) is
# checked by .ci/run after scripts/package.
if(TARGET wallhoppers)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME PackageInstallLayout
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/package_test.py --install-build ${CMAKE_BINARY_DIR})
  set_tests_properties(PackageInstallLayout PROPERTIES TIMEOUT 300)
endif()
