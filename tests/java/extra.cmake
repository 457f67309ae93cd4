# JVM tests: the core library loaded by a real JVM (System.loadLibrary, -Xcheck:jni) with stand-ins
# of the app's Java classes, and a check of the library's exports. The Java classes are compiled by
# the build; the driver lives in a second copy of the core library (libwallhoppers_core_jvmtest),
# and the shipped library is called on its own as well.
if(TARGET wallhoppers_core)
  set(JVM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

  add_test(NAME CoreLibrary.ExportsOnlyJniOnLoadAndTheJavaSidesNativeFunctions
           COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:wallhoppers_core> -DNM=${CMAKE_NM}
                   -P ${JVM_TEST_DIR}/check_exports.cmake)

  # JVM tests under ThreadSanitizer would need the JVM itself instrumented; its runs are left out there.
  find_package(Java 17 COMPONENTS Development)
  if(Java_FOUND AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize=thread")
    wallhoppers_add_core_library(wallhoppers_core_jvmtest ${JVM_TEST_DIR}/native/driver_exports.map
                                 ${JVM_TEST_DIR}/native/jvm_engine_driver.cpp ${JVM_TEST_DIR}/native/sns_driver.cpp)

    set(JVM_CLASSES ${CMAKE_CURRENT_BINARY_DIR}/java)
    file(GLOB_RECURSE JVM_LAUNCHER_SOURCES CONFIGURE_DEPENDS ${JVM_TEST_DIR}/launcher/*.java)
    file(GLOB_RECURSE JVM_SHARED_SOURCES CONFIGURE_DEPENDS ${JVM_TEST_DIR}/tests/*.java)
    set(JVM_STAMPS "")
    foreach(side launcher app bare)
      file(GLOB_RECURSE side_sources CONFIGURE_DEPENDS ${JVM_TEST_DIR}/${side}/*.java)
      if(NOT side STREQUAL "launcher")
        list(APPEND side_sources ${JVM_SHARED_SOURCES})
      endif()
      add_custom_command(OUTPUT ${JVM_CLASSES}/${side}.stamp
                         COMMAND ${CMAKE_COMMAND} -E rm -rf ${JVM_CLASSES}/${side}
                         COMMAND ${Java_JAVAC_EXECUTABLE} -Xlint:all -Werror -encoding UTF-8 --release 17
                                 -d ${JVM_CLASSES}/${side} ${side_sources}
                         COMMAND ${CMAKE_COMMAND} -E touch ${JVM_CLASSES}/${side}.stamp
                         DEPENDS ${side_sources} VERBATIM COMMENT "javac: the JVM tests' ${side} classes")
      list(APPEND JVM_STAMPS ${JVM_CLASSES}/${side}.stamp)
    endforeach()
    add_custom_target(jvm_test_classes ALL DEPENDS ${JVM_STAMPS})

    # Under AddressSanitizer the JVM needs the runtime preloaded, and leaves its own signals alone.
    set(JVM_ENV "")
    if(CMAKE_CXX_FLAGS MATCHES "sanitize=address")
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                      OUTPUT_VARIABLE ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(JVM_ENV "LD_PRELOAD=${ASAN_RUNTIME}"
                  "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:use_sigaltstack=0")
    endif()

    set(JVM_CASES everyRowReachesJava nativeFunctionsWriteTheirDebugLines pushHandleTwiceSavesTwiceOnTheFrameLoop
                  aStringOutsideTheBmpComesBackAsUtf8 throwingMethodsGiveNeutralValuesAndAreLoggedOnce
                  callsFromOtherThreads feedbackTextReachesTheServerAsUtf8 facebookSessionLogsInWithItsFacebookId facebookSessionBindsAGuestAccount
                  facebookErrorsAndTheShare)
    set(JVM_BARE_CASES aJavaSideWithoutMethods)
    foreach(case ${JVM_CASES} ${JVM_BARE_CASES})
      set(side app)
      if(case IN_LIST JVM_BARE_CASES)
        set(side bare)
      endif()
      add_test(NAME JvmBridge.${case}
               COMMAND ${Java_JAVA_EXECUTABLE} -Xcheck:jni -Djava.library.path=$<TARGET_FILE_DIR:wallhoppers_core_jvmtest>
                       -Dwallhoppers.leaderboardServer=${CMAKE_SOURCE_DIR}/tools/leaderboard-server/leaderboard_server.py
                       -cp ${JVM_CLASSES}/launcher wallhoppers.jvmtest.Launcher ${JVM_CLASSES}/${side} ${case})
      # -Xcheck:jni reports misuse as warnings and goes on: any of them fails the test.
      set_tests_properties(JvmBridge.${case} PROPERTIES
                           FAIL_REGULAR_EXPRESSION "WARNING in native method|WARNING: JNI local refs|FATAL ERROR in native method|FAILED:"
                           PASS_REGULAR_EXPRESSION "PASSED ${case}" ENVIRONMENT "${JVM_ENV}" TIMEOUT 120)
    endforeach()

    # The shipped library itself, without the driver: each case runs in a child JVM under -Xcheck:jni
    # whose output the test reads (see ShippedLibraryTests.java).
    foreach(case everyExport aJavaSideWithoutMethods loadedOutsideTheApp)
      set(side app)
      if(case STREQUAL "aJavaSideWithoutMethods")
        set(side bare)
      endif()
      add_test(NAME JvmShippedCore.${case}
               COMMAND ${Java_JAVA_EXECUTABLE} -Dwallhoppers.library=$<TARGET_FILE:wallhoppers_core>
                       -Dwallhoppers.launcher=${JVM_CLASSES}/launcher -Dwallhoppers.shareLink=${WALLHOPPERS_SHARE_LINK}
                       -cp ${JVM_CLASSES}/${side} wallhoppers.jvmtest.ShippedLibraryTests ${case} ${JVM_CLASSES}/${side})
      set_tests_properties(JvmShippedCore.${case} PROPERTIES
                           FAIL_REGULAR_EXPRESSION "WARNING in native method|WARNING: JNI local refs|FATAL ERROR in native method|FAILED:"
                           ENVIRONMENT "${JVM_ENV}" TIMEOUT 120)
    endforeach()
  endif()
endif()
