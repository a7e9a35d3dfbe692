# Runs the layer check on a small tree of its own: one file of FOLDER that includes INCLUDE on
# its third line, beside a sound file in every layer. EXPECT is what the check must say, or
# empty where it must pass.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
foreach(folder platform screen input mouse app forms hosts/headless hosts/terminal hosts/pixels
               hosts/window hosts/web programs)
  file(WRITE ${WORK}/${folder}/sound.cpp "#include <cstdint>\n#include \"platform/vga.h\"\n")
endforeach()
file(WRITE ${WORK}/${FOLDER}/probe.cpp "// a probe\n#include <cstdint>\n#include \"${INCLUDE}\"\n")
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
