# Fails when a folder of the system includes a header of a layer above its own, or any of the
# tests. Run by the build (cmake -DSOURCE_DIR=... -DSTAMP=... -P check_layers.cmake); the rules
# are the layers of the top CMakeLists.txt, a folder with the folders it may include from.
cmake_minimum_required(VERSION 3.25)
set(rules
  "platform|platform"
  "screen|platform screen"
  "input|platform screen input"
  "mouse|platform mouse"
  "app|platform screen input mouse app forms"
  "forms|platform screen input mouse app forms"
  "programs|platform screen input mouse app forms")
set(faults)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*$" "\\1" top "${line}")
      if(NOT top IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        list(APPEND faults "  ${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  string(REPLACE ";" "\n" faults "${faults}")
  message(FATAL_ERROR "Includes from a layer above (see the layers in CMakeLists.txt):\n${faults}")
endif()
file(TOUCH ${STAMP})
