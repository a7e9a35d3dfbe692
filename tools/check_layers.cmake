# Fails when a folder of the system includes a header of a layer above its own, a host includes
# another host (all but the pixels that the window and the web page share), or anything includes
# the tests. Run by the build (cmake -DSOURCE_DIR=... -DSTAMP=... -P check_layers.cmake); the
# rules are the layers of the top CMakeLists.txt, a folder with the folders it may include from.
# A fault is named by file and line.
cmake_minimum_required(VERSION 3.25)
set(system "platform screen input mouse app forms")
set(rules
  "platform|platform"
  "screen|platform screen"
  "input|platform screen input"
  "mouse|platform mouse"
  "forms|platform screen input mouse forms"
  "app|${system}"
  "hosts/headless|platform hosts/headless"
  "hosts/terminal|platform hosts/terminal"
  "hosts/pixels|platform hosts/pixels"
  "hosts/window|platform hosts/pixels hosts/window"
  "hosts/web|platform hosts/pixels hosts/web"
  "hosts/receiver|platform hosts/receiver"
  "programs|${system} hosts/terminal hosts/window hosts/web hosts/receiver programs")
set(faults)
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/([^\"/]+)/?")
        continue()
      endif()
      # A host is named by its folder under hosts/, every other layer by its top folder.
      set(top ${CMAKE_MATCH_1})
      if(top STREQUAL "hosts")
        set(top "hosts/${CMAKE_MATCH_2}")
      endif()
      if(NOT top IN_LIST allowed)
        file(RELATIVE_PATH name ${SOURCE_DIR} ${file})
        list(APPEND faults "  ${name}:${number}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  string(REPLACE ";" "\n" faults "${faults}")
  message(FATAL_ERROR "Includes from a layer above or another host (see the layers in CMakeLists.txt):\n${faults}")
endif()
file(TOUCH ${STAMP})
