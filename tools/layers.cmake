# The layers of the code, top to bottom: each folder (a host: its folder under hosts/) with its
# library and the folders whose headers it may include, its own first. This is the one statement
# of them: every library of a layer links the libraries its rule names (veq_link_layer), so that
# a call upwards fails to link, and the build's layer check (check_layers.cmake) refuses any other
# include of the project's folders, quoted or in angle brackets, naming the file and line. No
# folder may include the tests. The programs each link the hosts they run and no other
# (veq_program_hosts).
set(veq_layers
  "programs|veq_command_line|programs app forms input mouse screen platform hosts/terminal hosts/window hosts/web hosts/receiver"
  "app|veq_program|app forms input mouse screen platform"
  "forms|veq_forms|forms input mouse screen platform"
  "input|veq_input|input screen platform"
  "mouse|veq_mouse|mouse platform"
  "screen|veq_screen|screen platform"
  "hosts/headless|veq_headless|hosts/headless platform"
  "hosts/terminal|veq_terminal|hosts/terminal platform"
  "hosts/window|veq_window_host|hosts/window hosts/pixels platform"
  "hosts/web||hosts/web hosts/pixels platform"
  "hosts/pixels|veq_pixels|hosts/pixels platform"
  "hosts/receiver|veq_receiver|hosts/receiver platform"
  "platform|veq_platform|platform")

# The programs, each with the hosts it runs, by their folders: a program links no other host's
# code, which a test reads in its symbols (a host's namespace is named as its folder). The
# programs' command line links none (veq_command_line): veqapp's own options, read in the
# terminal host's words, are a library of their own that veqapp alone links
# (veq_terminal_command_line).
set(veq_program_hosts
  "veqapp|hosts/terminal"
  "veqapp-window|hosts/window hosts/pixels"
  "veqapp-receive|hosts/receiver")

# The window system's libraries (SDL, X11), by their headers, are the window's alone: the pixels
# it shares with the web page build without them.
set(veq_window_system_headers "^(SDL[^/]*\\.h|SDL2/|X11/)")
set(veq_window_system_folders hosts/window)

# The folders of the rules, top to bottom.
function(veq_layer_folders out)
  set(folders)
  foreach(rule ${veq_layers})
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 folder)
    list(APPEND folders ${folder})
  endforeach()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# The library and the folders it may include from of a folder's rule.
function(veq_layer_rule folder library_out allowed_out)
  foreach(rule ${veq_layers})
    string(REPLACE "|" ";" parts "${rule}")
    list(GET parts 0 name)
    if(name STREQUAL folder)
      list(GET parts 1 library)
      list(GET parts 2 allowed)
      string(REPLACE " " ";" allowed "${allowed}")
      set(${library_out} "${library}" PARENT_SCOPE)
      set(${allowed_out} ${allowed} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no layer rule for ${folder} (tools/layers.cmake)")
endfunction()

# The libraries of the layers a folder's rule allows, its own left out.
function(veq_layer_libraries folder out)
  veq_layer_rule(${folder} own allowed)
  set(libraries)
  foreach(below ${allowed})
    veq_layer_rule(${below} library unused)
    if(library AND NOT library STREQUAL own)
      list(APPEND libraries ${library})
    endif()
  endforeach()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

# Links a layer's library to the libraries of the layers its rule allows.
function(veq_link_layer folder)
  veq_layer_rule(${folder} library unused)
  veq_layer_libraries(${folder} libraries)
  if(libraries)
    target_link_libraries(${library} PUBLIC ${libraries})
  endif()
endfunction()
