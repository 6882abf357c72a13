# The desktop shell for Windows (included by cmake/WindowsRelease.cmake):
#   qimo-erp-desktop.exe             the product: GUI subsystem, version resource, icon, manifest
#   qimo-erp-desktop-testhooks.exe   its twin for the tests (QIMO_TEST_BACKEND_PORT)
# and the wine tests of the WebView2 host: no runtime at all, and a stand-in runtime of ours.
# The platform-free core is the same source as on Linux.
set(SHELL_SRC ${CMAKE_SOURCE_DIR}/shell/src)
set(SHELL_GEN ${CMAKE_BINARY_DIR}/shell/generated)
set(SHELL_TESTS ${CMAKE_SOURCE_DIR}/shell/tests/win32)
file(MAKE_DIRECTORY ${SHELL_GEN})

# The asset table and the bridge text come from the Linux build's embedding tool (`make build`).
set(QIMO_EMBED_ASSETS ${QIMO_NATIVE_BUILD_DIR}/shell/qimo_embed_assets)
file(GLOB_RECURSE shell_web_files CONFIGURE_DEPENDS ${QIMO_WEB_DIST}/*)
add_custom_command(OUTPUT ${SHELL_GEN}/asset_table.cpp
  COMMAND ${QIMO_EMBED_ASSETS} table ${QIMO_WEB_DIST} ${SHELL_GEN}/asset_table.cpp
  DEPENDS ${QIMO_EMBED_ASSETS} ${shell_web_files}
  COMMENT "Embedding the web client's build (Windows)")
add_custom_command(OUTPUT ${SHELL_GEN}/bridge_script.cpp
  COMMAND ${QIMO_EMBED_ASSETS} text kBridgeScript ${SHELL_SRC}/ipc/bridge.js
    ${SHELL_GEN}/bridge_script.cpp
  DEPENDS ${QIMO_EMBED_ASSETS} ${SHELL_SRC}/ipc/bridge.js
  COMMENT "Embedding the IPC bridge script (Windows)")

add_library(qimo_shell_windows STATIC
  ${SHELL_SRC}/app/navigation.cpp
  ${SHELL_SRC}/app/settings.cpp
  ${SHELL_SRC}/app/shell.cpp
  ${SHELL_SRC}/app/updater_slot.cpp
  ${SHELL_SRC}/app/window_placement.cpp
  ${SHELL_SRC}/assets/asset_lookup.cpp
  ${SHELL_SRC}/ipc/registry.cpp
  ${SHELL_SRC}/ipc/page_message.cpp
  ${SHELL_SRC}/launcher/candidates.cpp
  ${SHELL_SRC}/launcher/launcher.cpp
  ${SHELL_SRC}/platform/windows/win32_process.cpp
  ${SHELL_SRC}/platform/windows/webview2_runtime.cpp
  ${SHELL_SRC}/platform/windows/webview2_host.cpp
  ${SHELL_GEN}/asset_table.cpp
  ${SHELL_GEN}/bridge_script.cpp)
target_include_directories(qimo_shell_windows PUBLIC ${SHELL_SRC})
target_compile_definitions(qimo_shell_windows PUBLIC
  QIMO_VERSION_TEXT="${QIMO_VERSION}"
  QIMO_UPDATE_ENDPOINT_TEXT="${QIMO_UPDATE_ENDPOINT}"
  QIMO_FONT_CSS_ORIGIN_TEXT="${QIMO_FONT_CSS_ORIGIN}"
  QIMO_FONT_FILE_ORIGIN_TEXT="${QIMO_FONT_FILE_ORIGIN}")
target_link_libraries(qimo_shell_windows PUBLIC qimo_windows_libs
  ${QIMO_WINDOWS_LIBS}/lib/libbrotlidec.a ${QIMO_WINDOWS_LIBS}/lib/libbrotlicommon.a
  ole32 shlwapi shell32 uuid user32 gdi32)

# Version resource, icon, and the manifest (Common Controls 6, per-monitor DPI).
string(REPLACE "." ", " QIMO_VERSION_COMMAS "${QIMO_VERSION}")
set(QIMO_WINDOWS_MANIFEST ${SHELL_SRC}/platform/windows/qimo-erp-desktop.manifest)
set(QIMO_WINDOWS_ICON ${CMAKE_SOURCE_DIR}/shell/icons/icon.ico)
configure_file(${SHELL_SRC}/platform/windows/qimo-erp-desktop.rc.in
  ${SHELL_GEN}/qimo-erp-desktop.rc @ONLY)
set_source_files_properties(${SHELL_GEN}/qimo-erp-desktop.rc PROPERTIES
  OBJECT_DEPENDS "${QIMO_WINDOWS_MANIFEST};${QIMO_WINDOWS_ICON}")

foreach(shell_exe qimo-erp-desktop qimo-erp-desktop-testhooks)
  add_executable(${shell_exe} WIN32 ${SHELL_SRC}/platform/windows/main.cpp
    ${SHELL_GEN}/qimo-erp-desktop.rc)
  target_link_libraries(${shell_exe} PRIVATE qimo_shell_windows)
  target_link_options(${shell_exe} PRIVATE -municode)
endforeach()
target_compile_definitions(qimo-erp-desktop-testhooks PRIVATE QIMO_SHELL_TEST_HOOKS)

# --- test programs ------------------------------------------------------------------------------
# The stand-in runtime: the installed runtime's library under its own name.
add_library(qimo_webview2_stand_in SHARED ${SHELL_TESTS}/webview2_stand_in.cpp)
set_target_properties(qimo_webview2_stand_in PROPERTIES PREFIX "" OUTPUT_NAME
  EmbeddedBrowserWebView)
target_include_directories(qimo_webview2_stand_in PRIVATE ${SHELL_SRC})
target_link_libraries(qimo_webview2_stand_in PRIVATE ole32 shlwapi uuid user32)
# One file, as the runtime's library is: no mingw runtime DLLs beside it.
target_link_options(qimo_webview2_stand_in PRIVATE -static)
# The stand-in service (it waits to be ended), and the probe that reads and closes a message box.
add_executable(qimo_stand_in ${SHELL_TESTS}/stand_in.cpp)
add_executable(qimo_message_box_probe ${SHELL_TESTS}/message_box_probe.cpp)
foreach(test_exe qimo_stand_in qimo_message_box_probe)
  target_include_directories(${test_exe} PRIVATE ${SHELL_SRC} ${SHELL_TESTS})
  target_link_options(${test_exe} PRIVATE -municode)
endforeach()
target_link_libraries(qimo_message_box_probe PRIVATE gdi32 user32)

find_program(QIMO_XVFB_RUN xvfb-run REQUIRED)
foreach(case no_runtime stand_in_runtime)
  add_test(NAME windows.webview2_${case}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/with-wine-prefix.sh ${QIMO_WINE64}
      ${CMAKE_BINARY_DIR}/wine-prefix-webview2-${case}
      ${QIMO_XVFB_RUN} -a -s "-screen 0 1600x1000x24"
      ${SHELL_TESTS}/webview2_test.sh ${case} ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/webview2-${case})
  set_tests_properties(windows.webview2_${case} PROPERTIES TIMEOUT 300)
endforeach()
