# Installs the build into a scratch prefix and checks that every file lands
# where desktops and the program look for it.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  bin/velumio
  bin/velumio-cli
  share/velumio/spring.urf
  share/velumio/help.html
  share/velumio/help/FormMain.png
  share/applications/velumio.desktop
  share/icons/hicolor/scalable/apps/velumio.svg)
foreach(f IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# Every picture the installed page shows is installed too.
file(READ "${PREFIX}/share/velumio/help.html" page)
string(REGEX MATCHALL "<img src=\"[^\"]+\"" images "${page}")
foreach(img IN LISTS images)
  string(REGEX REPLACE "<img src=\"([^\"]+)\"" "\\1" path "${img}")
  if(NOT EXISTS "${PREFIX}/share/velumio/${path}")
    message(FATAL_ERROR "the help page shows ${path}, which is not installed")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
