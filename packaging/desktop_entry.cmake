# Run at installation: fills in the desktop entry with the installed program by its full path,
# under the prefix the installation is given, so that it starts wherever the program was
# installed, on the PATH of the desktop or not. A path with characters that an Exec line
# reserves is quoted, and escaped as freedesktop.org's Desktop Entry format asks.
set(program "${CMAKE_INSTALL_PREFIX}/${VEQ_BINDIR}/veqapp-window")
if(program MATCHES "[^-A-Za-z0-9/._+@]")
  # Inside quotes a backslash escapes " ` $ and \; the key file's own escaping then doubles
  # every backslash.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  string(REPLACE "\\" "\\\\" program "${program}")
  set(program "\"${program}\"")
endif()
set(VEQ_WINDOW_EXEC "${program}")
configure_file(${VEQ_DESKTOP_IN} ${VEQ_DESKTOP_OUT} @ONLY)
