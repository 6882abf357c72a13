# The Windows release (`make windows`, cross-built with cmake/mingw-w64.cmake into build/windows):
#   backend/qimo-backend.exe              the reference service
#   qimo_windows_checks.exe               the release's own layers, exercised under wine
#   qimo-erp_<version>_x64-setup.exe      the NSIS installer
# and, with ctest in the same folder, the checks under wine64 (`make test-windows`).
# Optimised as the Linux build is (-O2): GCC 12 at -O3 warns falsely (-Wrestrict) inside
# std::string, which CI's -Werror would turn into a failed build.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

if(NOT QIMO_WINDOWS_LIBS OR NOT EXISTS ${QIMO_WINDOWS_LIBS}/.complete)
  message(FATAL_ERROR "QIMO_WINDOWS_LIBS must name the folder scripts/windows-libs.sh prints")
endif()

# nlohmann-json is header-only: Debian's copy, seen through a folder of its own so that no other
# header of this Linux machine reaches the Windows compiler.
set(QIMO_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${QIMO_HOST_HEADERS})
if(NOT EXISTS ${QIMO_HOST_HEADERS}/nlohmann)
  file(CREATE_LINK /usr/include/nlohmann ${QIMO_HOST_HEADERS}/nlohmann SYMBOLIC)
endif()

add_library(qimo_windows_libs INTERFACE)
target_include_directories(qimo_windows_libs SYSTEM INTERFACE
  ${QIMO_WINDOWS_LIBS}/include ${QIMO_HOST_HEADERS})
target_compile_definitions(qimo_windows_libs INTERFACE
  _WIN32_WINNT=0x0A00 NOMINMAX UNICODE _UNICODE SODIUM_STATIC
  # gmtime_r and localtime_r, as mingw-w64's time.h provides them
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
target_link_libraries(qimo_windows_libs INTERFACE
  ${QIMO_WINDOWS_LIBS}/lib/libsqlite3.a ${QIMO_WINDOWS_LIBS}/lib/libsodium.a
  ws2_32 advapi32)

add_subdirectory(${CMAKE_SOURCE_DIR}/backend ${CMAKE_BINARY_DIR}/backend)
target_link_options(qimo-backend PRIVATE -municode -Wl,--subsystem,console)

set(QIMO_UPDATER_SRC ${CMAKE_SOURCE_DIR}/shell/src/updater)
add_executable(qimo_windows_checks
  ${CMAKE_SOURCE_DIR}/tests/windows/checks.cpp
  ${CMAKE_SOURCE_DIR}/backend/src/platform/windows.cpp
  ${QIMO_UPDATER_SRC}/minisign.cpp
  ${QIMO_UPDATER_SRC}/winhttp_http_client.cpp)
target_include_directories(qimo_windows_checks PRIVATE
  ${CMAKE_SOURCE_DIR}/backend/src ${CMAKE_SOURCE_DIR}/shell/src)
target_link_libraries(qimo_windows_checks PRIVATE qimo_windows_libs winhttp crypt32)
target_link_options(qimo_windows_checks PRIVATE -municode)

# The Linux build: its embedding tool makes the shell's asset table; its backend tests run below.
set(QIMO_NATIVE_BUILD_DIR ${CMAKE_SOURCE_DIR}/build CACHE PATH "The Linux build (tools, tests)")
find_program(QIMO_WINE64 NAMES wine64 PATHS /usr/lib/wine REQUIRED)
enable_testing()

# --- the desktop shell: the WebView2 window -----------------------------------------------------
include(${CMAKE_SOURCE_DIR}/shell/windows.cmake)

# --- the installer ------------------------------------------------------------------------------
find_program(QIMO_MAKENSIS makensis REQUIRED)
set(QIMO_INSTALLER ${CMAKE_BINARY_DIR}/qimo-erp_${QIMO_VERSION}_x64-setup.exe)
set(QIMO_NSIS_SCRIPT ${CMAKE_SOURCE_DIR}/shell/installer/qimo-erp.nsi)
file(GLOB_RECURSE QIMO_WEB_DIST_FILES CONFIGURE_DEPENDS ${QIMO_WEB_DIST}/*)
# The window built above; QIMO_WINDOWS_SHELL_EXE packs another build of it instead.
set(QIMO_WINDOWS_SHELL_EXE "" CACHE FILEPATH "A Windows shell executable to pack instead of ours")
set(shell_exe $<TARGET_FILE:qimo-erp-desktop>)
if(QIMO_WINDOWS_SHELL_EXE)
  set(shell_exe ${QIMO_WINDOWS_SHELL_EXE})
endif()
set(shell_define -DSHELL_EXE=${shell_exe})
add_custom_command(OUTPUT ${QIMO_INSTALLER}
  COMMAND ${QIMO_MAKENSIS} -V2 -DVERSION=${QIMO_VERSION} -DBACKEND_EXE=$<TARGET_FILE:qimo-backend>
    -DWEB_DIST=${QIMO_WEB_DIST} -DICON=${CMAKE_SOURCE_DIR}/shell/icons/icon.ico
    -DOUTFILE=${QIMO_INSTALLER} ${shell_define} ${QIMO_NSIS_SCRIPT}
  DEPENDS qimo-backend qimo-erp-desktop ${QIMO_NSIS_SCRIPT} ${QIMO_WEB_DIST_FILES}
    ${QIMO_WINDOWS_SHELL_EXE}
  COMMENT "Packing the installer ${QIMO_INSTALLER}"
  VERBATIM)
add_custom_target(qimo_installer ALL DEPENDS ${QIMO_INSTALLER})

# --- checks under wine64 (make test-windows) ----------------------------------------------------
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)
# The backend's HTTP tests start this in place of the Linux executable.
set(QIMO_BACKEND_EXE ${CMAKE_BINARY_DIR}/backend/qimo-backend.exe)
set(QIMO_TEST_HOME $ENV{HOME})
configure_file(${CMAKE_SOURCE_DIR}/tests/windows/wine-backend.sh.in
  ${CMAKE_BINARY_DIR}/wine-backend.sh @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_test(NAME windows.backend_http
  COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/with-wine-prefix.sh ${QIMO_WINE64} ${wine_prefix}
    ${QIMO_NATIVE_BUILD_DIR}/backend/tests/qimo_backend_tests
    --gtest_filter=Http.*:Lifecycle.PushIsIdempotentAcrossRestarts:Lifecycle.EveryQueuedOrderExistsOnceAfterACrashMidPush)
set_tests_properties(windows.backend_http PROPERTIES TIMEOUT 900
  ENVIRONMENT "QIMO_TEST_BACKEND=${CMAKE_BINARY_DIR}/wine-backend.sh")

set(node_env "QIMO_WINE64=${QIMO_WINE64};QIMO_WINDOWS_BUILD=${CMAKE_BINARY_DIR};QIMO_VERSION=${QIMO_VERSION};QIMO_MAKENSIS=${QIMO_MAKENSIS};QIMO_WINE_PREFIX=${wine_prefix}")
add_test(NAME windows.release_layers
  COMMAND node --test ${CMAKE_SOURCE_DIR}/tests/windows/release.test.mjs)
set_tests_properties(windows.release_layers PROPERTIES TIMEOUT 600 ENVIRONMENT "${node_env}")
add_test(NAME windows.installer
  COMMAND node --test ${CMAKE_SOURCE_DIR}/tests/windows/installer.test.mjs)
set_tests_properties(windows.installer PROPERTIES TIMEOUT 900 ENVIRONMENT "${node_env}")
