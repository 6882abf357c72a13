# The installation's build settings (config/build.env), read the same way as the web client's
# build does (src/web/build-settings.ts): for each QIMO_* entry, a CMake variable given with -D
# wins, then a variable of the same name in the environment, then the file.
function(qimo_read_build_settings file)
  file(STRINGS "${file}" lines REGEX "^[ \t]*QIMO_[A-Z0-9_]+=")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[ \t]*(QIMO_[A-Z0-9_]+)=(.*)$" _ "${line}")
    set(key "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" value)
    if(DEFINED ${key})
      continue()
    elseif(DEFINED ENV{${key}})
      set(${key} "$ENV{${key}}" PARENT_SCOPE)
    else()
      set(${key} "${value}" PARENT_SCOPE)
    endif()
    list(APPEND keys ${key})
  endforeach()
  set(QIMO_BUILD_SETTING_KEYS "${keys}" PARENT_SCOPE)
endfunction()

# `cmake -DQIMO_PRINT_BUILD_SETTINGS=<file> -P BuildSettings.cmake` prints every setting as
# KEY=VALUE, one per line (the web build's test compares its own reading with this one).
if(CMAKE_SCRIPT_MODE_FILE AND QIMO_PRINT_BUILD_SETTINGS)
  qimo_read_build_settings("${QIMO_PRINT_BUILD_SETTINGS}")
  foreach(key IN LISTS QIMO_BUILD_SETTING_KEYS)
    message(NOTICE "${key}=${${key}}")
  endforeach()
endif()
