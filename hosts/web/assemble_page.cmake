# Puts the web page together: the page's files and the module beside them in OUT, and the page
# with its style, its script and the module (WebAssembly inside) written into one file, SINGLE.
get_filename_component(module_dir ${MODULE} DIRECTORY)
file(MAKE_DIRECTORY ${OUT})
file(COPY ${PAGE}/index.html ${PAGE}/page.js ${PAGE}/page.css ${MODULE} ${module_dir}/veqapp.wasm
     DESTINATION ${OUT})

file(READ ${PAGE}/index.html html)
file(READ ${PAGE}/page.css css)
file(READ ${PAGE}/page.js page_js)
file(READ ${SINGLE_MODULE} module_js)
# Inside a script element nothing may close it early.
string(REPLACE "</script" "<\\/script" page_js "${page_js}")
string(REPLACE "</script" "<\\/script" module_js "${module_js}")
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${css}</style>" html
               "${html}")
string(REPLACE "<script src=\"veqapp.js\"></script>" "<script>\n${module_js}</script>" html
               "${html}")
string(REPLACE "<script src=\"page.js\"></script>" "<script>\n${page_js}</script>" html
               "${html}")
file(WRITE ${SINGLE} "${html}")
