# Puts the web page together: the page's files, its icon and the module beside them in OUT, and
# the page with its style, its scripts, its icon and the module (WebAssembly inside) written into
# one file, SINGLE.
get_filename_component(module_dir ${MODULE} DIRECTORY)
file(MAKE_DIRECTORY ${OUT})
file(COPY ${PAGE}/page.js ${PAGE}/screen_reading.js ${PAGE}/send.js ${PAGE}/page.css ${MODULE}
          ${module_dir}/veqapp.wasm DESTINATION ${OUT})
file(COPY_FILE ${ICON} ${OUT}/favicon.png)
# The page is told the module's size, which a compressed transfer does not give, so that it can
# say how much of the module has come.
file(SIZE ${module_dir}/veqapp.wasm module_bytes)
file(READ ${PAGE}/index.html served_html)
string(REPLACE "<script src=\"page.js\"></script>"
               "<script src=\"page.js\" data-module-bytes=\"${module_bytes}\"></script>"
               served_html "${served_html}")
file(WRITE ${OUT}/index.html "${served_html}")

# The bytes of a file in base64, for a data: address.
function(base64_of path out)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR bytes "${length} / 2")
  set(result "")
  set(at 0)
  while(at LESS bytes)
    set(group 0)
    set(count 0)
    foreach(i 0 1 2)
      math(EXPR byte_at "${at} + ${i}")
      set(value 0)
      if(byte_at LESS bytes)
        math(EXPR offset "${byte_at} * 2")
        string(SUBSTRING "${hex}" ${offset} 2 pair)
        math(EXPR value "0x${pair}")
        math(EXPR count "${count} + 1")
      endif()
      math(EXPR group "(${group} << 8) | ${value}")
    endforeach()
    foreach(shift 18 12 6 0)
      math(EXPR index "(${group} >> ${shift}) & 63")
      string(SUBSTRING "${digits}" ${index} 1 digit)
      string(APPEND result "${digit}")
    endforeach()
    if(count EQUAL 1)
      string(REGEX REPLACE "..$" "==" result "${result}")
    elseif(count EQUAL 2)
      string(REGEX REPLACE ".$" "=" result "${result}")
    endif()
    math(EXPR at "${at} + 3")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ ${PAGE}/index.html html)
file(READ ${PAGE}/page.css css)
file(READ ${PAGE}/page.js page_js)
file(READ ${PAGE}/screen_reading.js reading_js)
file(READ ${SINGLE_MODULE} module_js)
base64_of(${ICON} icon)
# Inside a script element nothing may close it early.
foreach(script page_js reading_js module_js)
  string(REPLACE "</script" "<\\/script" ${script} "${${script}}")
endforeach()
string(REPLACE "href=\"favicon.png\"" "href=\"data:image/png;base64,${icon}\"" html "${html}")
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${css}</style>" html
               "${html}")
string(REPLACE "<script src=\"veqapp.js\"></script>" "<script>\n${module_js}</script>" html
               "${html}")
string(REPLACE "<script src=\"screen_reading.js\"></script>" "<script>\n${reading_js}</script>"
               html "${html}")
string(REPLACE "<script src=\"page.js\"></script>" "<script>\n${page_js}</script>" html
               "${html}")
# The page as one file has no receiver: it only downloads, and loads nothing beside itself.
string(REPLACE "<script src=\"fflate.js\"></script>\n<script src=\"send.js\"></script>\n" ""
               html "${html}")
file(WRITE ${SINGLE} "${html}")
