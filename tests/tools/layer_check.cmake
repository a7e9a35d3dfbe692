# Runs the layer check on a small tree of its own: one file of FOLDER that includes INCLUDE on
# its third line (quoted, or as written when it is in angle brackets), beside a sound file in
# every layer of the rules. EXPECT is what the check must say, or empty where it must pass.
cmake_minimum_required(VERSION 3.25)
get_filename_component(tools ${CHECK} DIRECTORY)
include(${tools}/layers.cmake)
file(REMOVE_RECURSE ${WORK})
veq_layer_folders(folders)
foreach(folder ${folders})
  file(WRITE ${WORK}/${folder}/sound.cpp
       "#include <cstdint>\n#include <sys/stat.h>\n#include \"platform/vga.h\"\n#include <platform/vga.h>\n")
endforeach()
if(INCLUDE MATCHES "^<")
  set(directive "#include ${INCLUDE}")
else()
  set(directive "#include \"${INCLUDE}\"")
endif()
file(WRITE ${WORK}/${FOLDER}/probe.cpp "// a probe\n#include <cstdint>\n${directive}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DSTAMP=${WORK}/stamp -P ${CHECK}
                RESULT_VARIABLE result ERROR_VARIABLE said)
if(EXPECT STREQUAL "")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check refused a sound include:\n${said}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "the check passed ${FOLDER}/probe.cpp including ${INCLUDE}")
elseif(NOT said MATCHES "${EXPECT}")
  message(FATAL_ERROR "the check said:\n${said}\nexpected: ${EXPECT}")
endif()
